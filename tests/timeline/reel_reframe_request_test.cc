/*
 * Checks what makes two ReelReframeRequest values the same: one test pins the identity text of a
 * two-segment reel, the other changes one thing at a time and watches equality, ordering and hash.
 * Both start from the reel of twoSegments().
 */
#include "timeline/reel_reframe_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tandrel {
namespace {

Reel twoSegments() {
  Reel reel;
  reel.id = "r1";
  reel.projectId = "p1";
  reel.reframe = ReframeMode::autoFace;
  reel.facePan = true;
  reel.aspectRatio = ReelAspect::portrait9x16;
  return reel.withSegments(
      {{.id = "s1", .assetId = "a1", .startMs = 0, .endMs = 1500},
       {.id = "s2", .assetId = "a2", .startMs = 2000, .endMs = 4000, .manualCrop = true}});
}

TEST(ReelReframeRequest, IdentityTextOfATwoSegmentReel) {
  // Project, reel, mode, face pan and aspect come first, then per segment id, asset, start, end
  // and the manual crop flag; crop centres do not appear.
  EXPECT_EQ(ReelReframeRequest(twoSegments()).identity,
            "p1|r1|autoFace|true|portrait9x16|s1:a1:0:1500:false|s2:a2:2000:4000:true");
}

// What the automatic plan depends on changes the request; a crop centre
// does not, so a dragged frame keeps the cached plan.
TEST(ReelReframeRequest, OnlyWhatThePlanDependsOnMakesItDiffer) {
  const Reel base = twoSegments();
  const ReelReframeRequest request(base);
  const auto withFirst = [&](const std::function<void(ReelSegment&)>& change) {
    // auto copies the vector, so the change does not reach base and each case differs from it in
    // one place.
    auto list = base.segments.items();
    change(list[0]);
    return base.withSegments(std::move(list));
  };

  const ReelReframeRequest moved(withFirst([](ReelSegment& s) {
    s.cropX = 0.1;
    s.cropY = 0.9;
  }));
  EXPECT_EQ(moved, request);
  // Neither sorts before the other, which is how an ordered container sees two keys as the same.
  EXPECT_FALSE(moved < request || request < moved);
  EXPECT_EQ(std::hash<ReelReframeRequest>{}(moved), std::hash<ReelReframeRequest>{}(request));

  struct Case {
    const char* what;
    Reel reel;
  };
  Reel mode = base;
  mode.reframe = ReframeMode::autoFaceMulti;
  Reel pan = base;
  pan.facePan = false;
  Reel aspect = base;
  aspect.aspectRatio = ReelAspect::square1x1;
  const Case cases[] = {
      {"mode", mode},
      {"face pan", pan},
      {"aspect", aspect},
      {"asset", withFirst([](ReelSegment& s) { s.assetId = "a9"; })},
      {"start", withFirst([](ReelSegment& s) { s.startMs = 100; })},
      {"end", withFirst([](ReelSegment& s) { s.endMs = 1400; })},
      {"flag", withFirst([](ReelSegment& s) { s.manualCrop = true; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReelReframeRequest changed(c.reel);
    EXPECT_FALSE(changed == request);
    // Unequal requests must also be ordered one way, or a map would merge them.
    EXPECT_TRUE(changed < request || request < changed);
  }
}

}  // namespace
}  // namespace tandrel
