/*
 * Checks how keyframes are added, removed and stored for main-track segments, and how crop keys
 * are removed. Three clocks meet here: callers toggle at timeline times, a segment stores its keys
 * in source time, and its placement shows them relative to its own start. The tests therefore read
 * both the stored settings and the layout, and use the undo count to see whether anything was
 * committed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/ops/keyframes.h"
#include "timeline/ops/transforms.h"
#include "timeline/placed_segment.h"
#include "timeline/reframe_settings.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;
using testing::withSettings;

std::vector<int64_t> timesOf(const KeyframeList& keys) {
  std::vector<int64_t> times;
  for (const Keyframe& k : keys) times.push_back(k.time);
  return times;
}

const KeyframeList& keysOf(const TimelineController& controller, const std::string& id) {
  return controller.composition().segmentSettings(id).keyframes;
}

// "a" plays source 0..4000 at 0; "b" plays source 10000..14000 at 4000, with
// a key at source 11000 (timeline 5000).
std::unique_ptr<TimelineController> twoSegments(KeyframeList bKeys) {
  // Neither segment changes its speed, so for "b" the source time is the timeline time plus 6000.
  return makeController({seg("a", 0, 4000), seg("b", 10000, 14000)},
                        withSettings({}, "b", [&](SegmentSettings& s) { s.keyframes = bKeys; }));
}

// Timeline 5035 is source 11035, 35 ms from the key at 11000, so that key is removed. 5045 is 45
// ms away and adds a second key at 11045.
TEST(ToggleSegmentKeyframe, RemovesWithin40MsAndAddsBeyond) {
  struct Case {
    const char* name;
    std::string id;
    int64_t at;
    bool added;
    // Key times left in the settings, in source time, while "at" above is a timeline time.
    std::vector<int64_t> sourceTimes;
  };
  const std::vector<Case> cases = {
      {"35 ms after removes", "b", 5035, false, {}},
      {"35 ms before removes", "b", 4965, false, {}},
      {"45 ms after adds", "b", 5045, true, {11000, 11045}},
      {"an unanimated segment gets its first key", "a", 1500, true, {1500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = twoSegments({{.time = 11000, .x = 0.2}});
    EXPECT_EQ(toggleSegmentKeyframe(*controller, c.id, c.at), c.added);
    EXPECT_EQ(timesOf(keysOf(*controller, c.id)), c.sourceTimes);
    EXPECT_EQ(controller->undoCount(), 1u);
  }
}

TEST(ToggleSegmentKeyframe, AnUnplacedSegmentCommitsNothing) {
  auto controller = twoSegments({});
  EXPECT_FALSE(toggleSegmentKeyframe(*controller, "missing", 1000));
  EXPECT_EQ(controller->undoCount(), 0u);
}

// With no keys left, the static values decide the picture. The removed key's values must be copied
// into them, or the segment would jump back to its defaults.
TEST(ToggleSegmentKeyframe, RemovingTheOnlyKeyKeepsThePictureAsItWas) {
  const Keyframe only{
      .time = 11000, .x = 0.2, .y = -0.1, .width = 1.5, .opacity = 0.6, .rotation = 30};
  auto controller = twoSegments({only});
  // Taken before the toggle, because the commit replaces the settings it is computed from.
  const TransformSample before = segmentTransformAt(*controller, "b", 5010);
  EXPECT_FALSE(toggleSegmentKeyframe(*controller, "b", 5010));
  const SegmentSettings& after = controller->composition().segmentSettings("b");
  EXPECT_TRUE(after.keyframes.empty());
  EXPECT_EQ(after.staticSample(), before);
  EXPECT_EQ(segmentTransformAt(*controller, "b", 5010), before);
}

TEST(ToggleSegmentKeyframe, AKeyATrimPutOutsideTheSpanIsNeitherShownNorLost) {
  // "b" trimmed to source 10500..14000: its key at 10200 lies outside.
  auto controller = makeController(
      {seg("a", 0, 4000), seg("b", 10500, 14000)}, withSettings({}, "b", [](SegmentSettings& s) {
        s.keyframes = KeyframeList{{.time = 10200, .x = 0.9}, {.time = 11000, .x = 0.2}};
      }));
  const PlacedSegment* placement = controller->layout().placementOf("b");
  ASSERT_NE(placement, nullptr);
  // Source 11000 lies 500 after the trimmed start 10500. The key at 10200 comes before that start
  // and is left out.
  EXPECT_EQ(timesOf(placement->keyframesInPlacement()), (std::vector<int64_t>{500}));

  EXPECT_TRUE(toggleSegmentKeyframe(*controller, "b", 4000 + 2000));
  // Timeline 6000 is 2000 into "b", so the new key gets source 12500. The hidden key at 10200 must
  // survive, so that undoing the trim later can show it again.
  EXPECT_EQ(timesOf(keysOf(*controller, "b")), (std::vector<int64_t>{10200, 11000, 12500}));
  EXPECT_EQ(timesOf(controller->layout().placementOf("b")->keyframesInPlacement()),
            (std::vector<int64_t>{500, 2000}));
}

TEST(StoreSegmentKeyframes, StoresSortedInSourceTimeUnderTheKeyAsGiven) {
  auto controller = twoSegments({{.time = 11000}});
  // The times passed in count from the placement's start and may be unsorted: 3000 and 200 become
  // source 13000 and 10200, stored in rising order.
  storeSegmentKeyframes(*controller, "b", KeyframeList{{.time = 3000}, {.time = 200}},
                        "kf-graph-time");
  EXPECT_EQ(timesOf(keysOf(*controller, "b")), (std::vector<int64_t>{10200, 13000}));
  // A commit under the very same key joins the same undo step.
  SegmentSettings settings = controller->composition().segmentSettings("b");
  settings.opacity = 0.5;
  controller->updateSegmentSettings("b", settings, "kf-graph-time");
  EXPECT_EQ(controller->undoCount(), 1u);

  // A segment that is not placed has no clock to convert with, so nothing is stored and the count
  // stays at 1.
  storeSegmentKeyframes(*controller, "missing", KeyframeList{{.time = 0}}, std::nullopt);
  EXPECT_EQ(controller->undoCount(), 1u);
}

TEST(KeyframeStripModel, FollowsThePlacement) {
  auto controller = twoSegments({});
  const auto model = KeyframeStripModel::fromPlacement(*controller->layout().placementOf("b"));
  EXPECT_EQ(model.start, 4000);
  EXPECT_EQ(model.end, 8000);
  EXPECT_EQ(model.sourceIn, 10000);
  EXPECT_EQ(model.sourceOut, 14000);
  // 5000 is 1000 after the start at 4000, hence source 10000 + 1000; the reverse mapping must give
  // the same pair.
  EXPECT_EQ(model.timelineToSource(5000), 11000);
  EXPECT_EQ(model.sourceToTimeline(11000), 5000);
}

TEST(RemoveCropKeyframeNear, RemovesOnlyAKeyWithin40Ms) {
  ReframeSettings settings;
  settings.mode = ReframeMode::autoFace;
  settings.keyframes = SharedList<CropKeyframe>{{1000, 0.2}, {2000, 0.8}};
  const ReframeSettings untouched = removeCropKeyframeNear(settings, 1500);
  EXPECT_EQ(untouched, settings);
  // 1500 is 500 ms from both keys. With nothing to remove, the list is shared with the input
  // instead of copied.
  EXPECT_TRUE(untouched.keyframes.sharesWith(settings.keyframes));
  // 2040 is exactly 40 ms from the key at 2000, so the limit itself still counts as near.
  const ReframeSettings removed = removeCropKeyframeNear(settings, 2040);
  EXPECT_EQ(removed.keyframes, (SharedList<CropKeyframe>{{1000, 0.2}}));
  EXPECT_EQ(removed.mode, ReframeMode::autoFace);
}

}  // namespace
}  // namespace tandrel
