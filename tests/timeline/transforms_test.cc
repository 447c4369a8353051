/*
 * Writes one transform sample at a given time to an item or segment on a test board and checks
 * where it lands. Animated things get a keyframe on their own clock, while static ones take the
 * sample as plain values. The tests call a setter on an open controller and read the result back
 * through composition(). The last argument is a tag that merges edits for undo, which undoCount()
 * makes visible.
 */
#include <gtest/gtest.h>

#include "item_board.h"
#include "timeline/ops/transforms.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::itemBoard;
using testing::openBoard;
using testing::seg;

// The five values all differ, so two fields swapped on the way through would show up in a
// comparison.
const TransformSample kSample{0.5, 45, 0.8, 0.25, 0.75};

std::vector<int64_t> timesOf(const KeyframeList& keys) {
  std::vector<int64_t> times;
  for (const Keyframe& k : keys) times.push_back(k.time);
  return times;
}

// The board with keyframes 0 and 1000 on "v", "img" and "txt".
ReelComposition animatedBoard() {
  ReelComposition board = itemBoard();
  const KeyframeList keys = {{.time = 0, .x = 0.1}, {.time = 1000, .x = 0.9}};
  auto videos = board.videos.toVector();
  videos[0].keyframes = keys;
  board.videos = videos;
  auto images = board.images.toVector();
  images[0].keyframes = keys;
  board.images = images;
  auto texts = board.texts.toVector();
  texts[0].keyframes = keys;
  board.texts = texts;
  return board;
}

TEST(SetItemTransformAt, AnimatedItemsGetAKeyAtTheTimeWithinThem) {
  struct Case {
    const char* name;
    std::string id;
    int64_t time;
    std::vector<int64_t> times;
    int64_t keyAt;
  };
  // Calls use timeline time, while keys count from the item's start. The video starts at 1000, so
  // 2030 becomes 1030, which is 30 ms from the key at 1000 and takes its place. The image starts
  // at 4000, so 3900 gives a key at -100, which is stored as it is and not clamped to 0.
  const std::vector<Case> cases = {
      {"within 40 ms replaces", "v", 1000 + 1030, {0, 1030}, 1030},
      {"41 ms away adds", "v", 1000 + 1041, {0, 1000, 1041}, 1041},
      {"an image before its start", "img", 3900, {-100, 0, 1000}, -100},
      {"a text takes all five values", "txt", 20 + 500, {0, 500, 1000}, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = openBoard(animatedBoard());
    setItemTransformAt(*controller, c.id, kSample, c.time, "move-" + c.id);
    const ReelComposition& after = controller->composition();
    const KeyframeList& keys = c.id == "v"     ? after.videos[0].keyframes
                               : c.id == "img" ? after.images[0].keyframes
                                               : after.texts[0].keyframes;
    // Comparing the whole list also proves that the key looked for below exists; without this the
    // loop could pass without checking a value.
    EXPECT_EQ(timesOf(keys), c.times);
    for (const Keyframe& k : keys) {
      if (k.time == c.keyAt) {
        EXPECT_EQ(k.sample(), kSample);
      }
    }
    EXPECT_EQ(controller->undoCount(), 1u);
  }
}

TEST(SetItemTransformAt, StaticItemsTakeTheSampleAsTheirValues) {
  auto controller = openBoard();
  setItemTransformAt(*controller, "v", kSample, 1500, "move");
  setItemTransformAt(*controller, "txt", kSample, 500, "move");
  setItemTransformAt(*controller, "img", kSample, 4500, "move");
  // Three calls on three different items share the tag "move", so they merge into a single undo
  // step.
  EXPECT_EQ(controller->undoCount(), 1u) << "one gesture";
  const ReelComposition& after = controller->composition();
  EXPECT_EQ(after.videos[0].transformAt(1500), kSample);
  EXPECT_EQ(after.images[0].transformAt(4500), kSample);
  // A static text takes over just position and rotation: the expected overlay keeps the fixture's
  // other fields, although the sample carries two more values.
  TextOverlay text = itemBoard().texts[0];
  text.x = 0.25;
  text.y = 0.75;
  text.rotation = 45;
  EXPECT_EQ(after.texts[0], text);
}

TEST(SetItemTransformAt, OtherKindsAndMissingItemsCommitNothing) {
  auto controller = openBoard();
  for (const char* id : {"va", "fx1", "nope"}) setItemTransformAt(*controller, id, kSample, 0, {});
  EXPECT_EQ(controller->undoCount(), 0u);
}

// Placement time plus 1000 gives the source time here, so 700 becomes 1700. Time 2400 falls in the
// hold and is limited to source time 3000, where playing stops. The key at 5000 lies beyond the
// played range and must survive the edit.
TEST(SetSegmentTransformAt, KeysGoOnTheSourceClockWithinThePlacement) {
  struct Case {
    const char* name;
    int64_t time;
    std::vector<int64_t> times;
    int64_t changed;
  };
  // s1 plays source 1000..3000 at 0..2000, then holds for 500 ms.
  const std::vector<Case> cases = {
      {"near the first key replaces it", 30, {1030, 5000}, 1030},
      {"inside", 700, {1000, 1700, 5000}, 1700},
      {"past the end: the last moment before the hold", 2400, {1000, 3000, 5000}, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition board = testing::withSettings(itemBoard(), "s1", [](SegmentSettings& s) {
      s.holdMs = 500;
      s.keyframes = {{.time = 1000, .x = 0.1}, {.time = 5000, .x = 0.3}};
    });
    auto controller = openBoard(board, {seg("s1", 1000, 3000), seg("s2", 0, 2000)});
    setSegmentTransformAt(*controller, "s1", kSample, c.time, "seg-move");
    const SegmentSettings& s = controller->composition().segmentSettings("s1");
    EXPECT_EQ(timesOf(s.keyframes), c.times);
    for (const Keyframe& k : s.keyframes) {
      if (k.time == c.changed) {
        EXPECT_EQ(k.sample(), kSample);
      }
    }
    // Writing a key must leave the static values beside the keys as they were before the edit.
    EXPECT_EQ(s.staticSample(), board.segmentSettings("s1").staticSample());
  }
}

TEST(SegmentTransformAt, ReadsTheKeysOnThePlacementsClock) {
  ReelComposition board = testing::withSettings(itemBoard(), "s1", [](SegmentSettings& s) {
    s.keyframes = {{.time = 1000, .x = 0.1}, {.time = 3000, .x = 0.3}};
    s.scale = 2;
  });
  auto controller = openBoard(board, {seg("s1", 1000, 3000), seg("s2", 0, 2000)});
  EXPECT_NEAR(segmentTransformAt(*controller, "s1", 0).x, 0.1, 1e-12);
  // Placement time 1000 is source time 2000, halfway between the keys, so x is halfway from 0.1 to
  // 0.3.
  EXPECT_NEAR(segmentTransformAt(*controller, "s1", 1000).x, 0.2, 1e-12);
  setSegmentTransformAt(*controller, "s1", kSample, 700, "seg-move");
  EXPECT_EQ(segmentTransformAt(*controller, "s1", 700), kSample);
  // Unkeyed: the static values, offsets from the centre.
  EXPECT_EQ(segmentTransformAt(*controller, "s2", 2500),
            controller->composition().segmentSettings("s2").staticSample());
}

TEST(SetSegmentTransformAt, AStaticSegmentTakesTheSampleAsItsValues) {
  auto controller = openBoard();
  setSegmentTransformAt(*controller, "s2", kSample, 2500, "seg-move");
  setSegmentTransformAt(*controller, "s2", kSample, 2600, "seg-move");
  const SegmentSettings& s = controller->composition().segmentSettings("s2");
  EXPECT_EQ(s.staticSample(), kSample);
  EXPECT_TRUE(s.keyframes.empty());
  EXPECT_EQ(s.linkId, "S");
  EXPECT_EQ(controller->undoCount(), 1u);
}

}  // namespace
}  // namespace tandrel
