// Where source points land on the canvas under each way of framing.
#include "fx/reframe_mapper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "timeline/editor_snapshot.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

// Checks how a point of the source picture, given as fractions of its width and height, is turned
// into a point of the canvas. Each test builds an asset, a segment and an editor snapshot, asks
// reframeMapperFor for the mapping at one moment and compares the result with a value worked out
// by hand. The framing can come from the reel, the segment's own settings or its hand-set crop,
// and the cases vary which of them is present.
MediaAsset sized(std::optional<int64_t> w, std::optional<int64_t> h) {
  MediaAsset asset;
  asset.id = "a";
  asset.width = w;
  asset.height = h;
  return asset;
}

TEST(ReframeMapperFor, Cases) {
  // A 1920x1080 source in 9:16: the window is 0.31640625 wide.
  constexpr double w = 0.31640625;
  const MediaAsset wide = sized(1920, 1080);
  const MediaAsset unsized = sized(std::nullopt, std::nullopt);
  ReframeSettings ownCentre;
  ownCentre.mode = ReframeMode::center;
  ownCentre.keyframes = {{0, 0.0}, {1000, 1.0}};
  ReframeSettings ownFit;
  ownFit.mode = ReframeMode::fitBlack;

  struct Case {
    std::string name;
    ReframeMode reelMode;
    // When empty, the segment gets no settings of its own and the reel's mode applies.
    std::optional<ReframeSettings> own;
    // Null stands for a missing asset. The other values point at locals of this test, which
    // outlive the table.
    const MediaAsset* asset;
    bool manual;
    double x, y;
    double canvasX, canvasY;
  };
  // A centred window starts at 0.5 - 0.31640625 / 2 = 0.341796875, so source x 0.2 lands at about
  // -0.448: points outside the window are not clamped to 0..1. In the fit modes the picture fills
  // 0.31640625 of the canvas height, so the same 0.341796875 is the band above it.
  const std::vector<Case> cases = {
      {"centre of a centred crop", ReframeMode::center, {}, &wide, false, 0.5, 0.5, 0.5, 0.5},
      {"left of a centred crop",
       ReframeMode::center,
       {},
       &wide,
       false,
       0.2,
       0.5,
       (0.2 - 0.341796875) / w,
       0.5},
      {"fitBlack corner", ReframeMode::fitBlack, {}, &wide, false, 0, 0, 0, 0.341796875},
      {"fitBlur centre", ReframeMode::fitBlur, {}, &wide, false, 0.5, 0.5, 0.5, 0.5},
      {"own fit settings in a cropped reel", ReframeMode::center, ownFit, &wide, false, 1, 1, 1,
       0.5 + w / 2},
      {"no asset counts as 1920x1080",
       ReframeMode::center,
       {},
       nullptr,
       false,
       0.2,
       0.5,
       (0.2 - 0.341796875) / w,
       0.5},
      {"no size counts as 1920x1080",
       ReframeMode::center,
       {},
       &unsized,
       false,
       0.2,
       0.5,
       (0.2 - 0.341796875) / w,
       0.5},
      {"face-following without settings",
       ReframeMode::autoFace,
       {},
       &wide,
       false,
       0.05,
       0.5,
       0.5,
       0.5},
      {"face-following with a hand-set crop",
       ReframeMode::autoFace,
       {},
       &wide,
       true,
       0.05,
       0.5,
       0.05 / w,
       0.5},
      {"manual crop from the segment",
       ReframeMode::manual,
       {},
       &wide,
       false,
       0.05,
       0.5,
       0.05 / w,
       0.5},
      // Own centre settings follow their path: at 500 ms the window is centred.
      {"own centre settings act as autoFace", ReframeMode::autoFace, ownCentre, &wide, false, 0.5,
       0.5, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSnapshot snapshot;
    snapshot.reel.reframe = c.reelMode;
    // cropX 0.0 puts a hand-set window flush left, so x 0.05 lands at 0.05 / w, about 0.158. That
    // differs from the 0.5 expected when the crop is not hand-set.
    const ReelSegment segment{.id = "s0",
                              .assetId = "a",
                              .startMs = 0,
                              .endMs = 1000,
                              .cropX = 0.0,
                              .cropY = 0.5,
                              .manualCrop = c.manual};
    if (c.own) {
      SegmentSettings settings;
      settings.reframe = c.own;
      snapshot.composition = snapshot.composition.withSegmentSettings("s0", settings);
    }
    const CanvasFraction point = reframeMapperFor(snapshot, segment, c.asset, 500)(c.x, c.y);
    EXPECT_NEAR(point.x, c.canvasX, 1e-9);
    EXPECT_NEAR(point.y, c.canvasY, 1e-9);
  }
}

TEST(ReframeMapperFor, OwnPathDecidesThePosition) {
  EditorSnapshot snapshot;
  snapshot.reel.reframe = ReframeMode::autoFace;
  SegmentSettings settings;
  settings.reframe =
      ReframeSettings{.mode = ReframeMode::center, .keyframes = {{0, 0.0}, {1000, 1.0}}};
  snapshot.composition = snapshot.composition.withSegmentSettings("s0", settings);
  const MediaAsset wide = sized(1920, 1080);
  const ReelSegment segment{.id = "s0", .assetId = "a", .startMs = 0, .endMs = 1000};
  // Flush left at 0, flush right at 1000.
  EXPECT_NEAR(reframeMapperFor(snapshot, segment, &wide, 0)(0, 0).x, 0, 1e-12);
  // At position 1 the window covers 1 - w to 1, so the right source edge meets the right canvas
  // edge.
  EXPECT_NEAR(reframeMapperFor(snapshot, segment, &wide, 1000)(1, 0).x, 1, 1e-12);
}

}  // namespace
}  // namespace tandrel
