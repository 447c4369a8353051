/*
 * Checks markers, in and out marks, and the splitting of segments on the main sequence. The helper
 * controllerOf puts segments and a composition into a controller with a fake store and a manual
 * clock; a test runs an operation and reads back the composition, layout, marks or undo count.
 * Markers belong to the composition and can be undone, whereas in and out marks are held by the
 * controller outside the undo history. The split tests compare the layout before and after a cut,
 * so they check what plays as well as the source ranges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "timeline/ops/markers.h"
#include "timeline/ops/split_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

std::unique_ptr<TimelineController> controllerOf(std::vector<ReelSegment> segments,
                                                 ReelComposition composition = {}) {
  return std::make_unique<TimelineController>(
      std::make_shared<testing::FakeReelStore>(),
      EditorSnapshot{reelOf(std::move(segments)), composition},
      std::make_shared<testing::ManualClock>());
}

using Times = std::vector<int64_t>;

// addMarkers skips a time exactly 50 ms from a marker, such as 1050 beside 1000, while a toggle at
// 1051 adds one. A toggle at 1000 removes both 960 and 1040 in a single undo step. New times are
// also held against each other: of 400, 100, 120 and -5 only 100 and 400 remain, in ascending
// order, and the answer is 2.
TEST(Markers, ToggleAndAdd) {
  struct Case {
    const char* name;
    Times markers;
    std::function<int(TimelineController&)> op;
    Times expected;
    int answer;
    size_t steps;
  };
  const std::vector<Case> cases = {
      {"toggle removes every marker within 50 ms",
       {960, 1040, 2000},
       [](TimelineController& c) {
         toggleMarkerAt(c, 1000);
         return 0;
       },
       {2000},
       0,
       1},
      {"toggle adds beyond 50 ms",
       {1000},
       [](TimelineController& c) {
         toggleMarkerAt(c, 1051);
         return 0;
       },
       {1000, 1051},
       0,
       1},
      {"toggle on none adds",
       {},
       [](TimelineController& c) {
         toggleMarkerAt(c, 5);
         return 0;
       },
       {5},
       0,
       1},
      {"add skips negatives and near times",
       {},
       [](TimelineController& c) {
         return addMarkers(c, {400, 100, 120, -5});
       },
       {100, 400},
       2,
       1},
      {"add of only near times commits nothing",
       {1000},
       [](TimelineController& c) {
         return addMarkers(c, {980, 1050});
       },
       {1000},
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    composition.markers = c.markers;
    auto controller = controllerOf({seg("a", 0, 3000)}, composition);
    EXPECT_EQ(c.op(*controller), c.answer);
    EXPECT_EQ(controller->composition().markers.toVector(), c.expected);
    EXPECT_EQ(controller->undoCount(), c.steps);
  }
}

// Starts and ends of segments, texts and effects count, the marker at 700 does not; the effect
// ends at 1001 + 600 = 1601. A neighbour 1 ms away is passed over: forward from 1000 skips 1001
// and gives 1500, back from 1001 skips 1000 and gives 300.
TEST(Markers, EditPointsAndTheirNeighbours) {
  ReelComposition composition;
  composition.texts = std::vector<TextOverlay>{{.id = "t", .start = 300, .end = 1500}};
  composition.effects = std::vector<EffectClip>{{.id = "e", .start = 1001, .duration = 600}};
  composition.markers = std::vector<int64_t>{700};
  auto controller = controllerOf({seg("a", 0, 1000)}, composition);
  EXPECT_EQ(editPoints(*controller), (Times{0, 300, 1000, 1001, 1500, 1601}));

  const std::vector<std::tuple<int64_t, bool, std::optional<int64_t>>> cases = {
      {1000, false, 1500},         {1001, true, 300},  {0, true, std::nullopt},
      {1601, false, std::nullopt}, {650, false, 1000}, {1500, true, 1001},
  };
  for (const auto& [t, backwards, expected] : cases) {
    EXPECT_EQ(adjacentEditPoint(*controller, t, backwards), expected)
        << t << (backwards ? " back" : " on");
  }
}

// A missing in mark stands for 0 and a missing out mark for the end, 3000, but with both missing
// there is no range. Marks outside the timeline are clamped, so -100 and 9000 give 0..3000. An in
// mark at 5000 leaves nothing before the end, and crossed marks give no range either.
TEST(Markers, MarkedRangeIsLimitedToTheTimeline) {
  auto controller = controllerOf({seg("a", 0, 3000)});
  using Range = std::optional<std::pair<int64_t, int64_t>>;
  const std::vector<std::tuple<std::optional<int64_t>, std::optional<int64_t>, Range>> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {5000, std::nullopt, std::nullopt},
      {std::nullopt, 2000, std::pair<int64_t, int64_t>(0, 2000)},
      {-100, 9000, std::pair<int64_t, int64_t>(0, 3000)},
      {1000, 500, std::nullopt},
  };
  for (const auto& [in, out, expected] : cases) {
    controller->setMarks(in, out);
    EXPECT_EQ(markedRange(*controller), expected);
  }
}

// The steps run on one controller, each from the marks the previous one left, so their order
// matters. Setting a mark at or past the other clears the other, since a range needs its out after
// its in. Listeners are told once per step even when one mark is set and the other cleared.
TEST(Markers, MarksClearTheOtherWhenTheyCrossAndAreNeverEdits) {
  auto controller = controllerOf({seg("a", 0, 10000)});
  int told = 0;
  controller->addListener([&] { ++told; });
  using Marks = std::pair<std::optional<int64_t>, std::optional<int64_t>>;
  auto marks = [&] { return Marks(controller->markIn(), controller->markOut()); };
  struct Step {
    const char* name;
    std::function<void(TimelineController&)> op;
    Marks expected;
    int told;
  };
  const std::vector<Step> steps = {
      {"clearing nothing tells nobody", [](auto& c) { clearMarks(c); }, {}, 0},
      {"out at 5 s", [](auto& c) { setMarkOut(c, 5000); }, {std::nullopt, 5000}, 1},
      {"in at 8 s clears out", [](auto& c) { setMarkIn(c, 8000); }, {8000, std::nullopt}, 1},
      {"out at 9 s keeps in", [](auto& c) { setMarkOut(c, 9000); }, {8000, 9000}, 1},
      {"in at out clears out", [](auto& c) { setMarkIn(c, 9000); }, {9000, std::nullopt}, 1},
      {"out at in clears in", [](auto& c) { setMarkOut(c, 9000); }, {std::nullopt, 9000}, 1},
      {"clear", [](auto& c) { clearMarks(c); }, {}, 1},
  };
  for (const auto& step : steps) {
    told = 0;
    step.op(*controller);
    EXPECT_EQ(marks(), step.expected) << step.name;
    EXPECT_EQ(told, step.told) << step.name;
  }

  // In at 8 s after out at 5 s: the range runs to the end of the timeline.
  setMarkOut(*controller, 5000);
  setMarkIn(*controller, 8000);
  EXPECT_EQ(markedRange(*controller), (std::pair<int64_t, int64_t>(8000, 10000)));
  EXPECT_FALSE(controller->canUndo());
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_FALSE(controller->isSaveScheduled());
}

// What plays at each time, in steps of 50 ms.
std::vector<std::pair<std::string, int64_t>> playing(const TimelineLayout& layout) {
  std::vector<std::pair<std::string, int64_t>> frames;
  for (int64_t t = 0; t < layout.mainEnd(); t += 50) {
    // Where a transition makes two segments overlap, the last one to have started is the incoming
    // one.
    const int i = layout.lastStartingAtOrBefore(t);
    const auto& p = layout.placements[i];
    // Records the asset id and not the segment id, because the second half of a split has a new id
    // while the sampled frames must still compare equal.
    frames.emplace_back(p.segment.assetId, p.timelineToSource(t));
  }
  return frames;
}

// The cut is mapped to source time through direction and speed. Reversed, 700 ms have played from
// the end, so the cut is at 12000 - 700 = 11300 and the first piece takes the upper range. At
// double speed 300 ms use up 600 ms of source, giving 10600. A hold does not move the cut.
TEST(SplitSegment, SplitsWhatPlaysWithoutChangingIt) {
  struct Case {
    const char* name;
    std::function<void(SegmentSettings&)> settings;
    int64_t at;
    std::pair<int64_t, int64_t> first, second;
  };
  const std::vector<Case> cases = {
      {"plain", [](SegmentSettings&) {}, 1000, {10000, 11000}, {11000, 12000}},
      {"held", [](SegmentSettings& s) { s.holdMs = 400; }, 1000, {10000, 11000}, {11000, 12000}},
      {"reversed",
       [](SegmentSettings& s) { s.reversed = true; },
       700,
       {11300, 12000},
       {10000, 11300}},
      {"fast", [](SegmentSettings& s) { s.speed = 2; }, 300, {10000, 10600}, {10600, 12000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller =
        controllerOf({seg("s", 10000, 12000), seg("z", 0, 1000, SegmentType::clip, "z")},
                     testing::withSettings({}, "s", c.settings));
    const auto before = playing(controller->layout());
    ASSERT_TRUE(splitSegmentAt(*controller, c.at));
    const auto& segments = controller->reel().segments;
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].id, "s");
    EXPECT_EQ(std::pair(segments[0].startMs, segments[0].endMs), c.first);
    EXPECT_EQ(std::pair(segments[1].startMs, segments[1].endMs), c.second);
    EXPECT_EQ(segments[2].id, "z");
    EXPECT_EQ(playing(controller->layout()), before);
    EXPECT_EQ(controller->primarySelection(),
              (SelectedItem{SelectionKind::segment, segments[1].id}));
  }
}

// The halves of a split play exactly as long as the whole did, whatever the
// speed: what follows keeps its time and lines of their own times stay put.
TEST(SplitSegment, LaterSegmentsAndLinesKeepTheirTimes) {
  struct Case {
    const char* name;
    double speed;
    bool reversed;
    SpeedCurve curve;
    int64_t at;
  };
  const std::vector<Case> cases = {
      {"normal speed", 1, false, SpeedCurve::none, 1001},
      {"half speed", 0.5, false, SpeedCurve::none, 2333},
      {"one and a half", 1.5, false, SpeedCurve::none, 667},
      {"one and a half at another cut", 1.5, false, SpeedCurve::none, 1001},
      {"three times", 3, false, SpeedCurve::none, 333},
      {"a quarter faster", 1.25, false, SpeedCurve::none, 802},
      {"a hair slower than normal", 0.999, false, SpeedCurve::none, 1500},
      {"a hair faster", 1.05, false, SpeedCurve::none, 989},
      {"reversed one and a half", 1.5, true, SpeedCurve::none, 669},
      {"reversed three times", 3, true, SpeedCurve::none, 401},
      {"reversed a hair slower", 0.999, true, SpeedCurve::none, 1502},
      {"a curve", 1, false, SpeedCurve::montage, 1100},
      {"a curve, faster", 1.7, false, SpeedCurve::hero, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition = testing::withSettings({}, "s", [&](SegmentSettings& s) {
      s.speed = c.speed;
      s.reversed = c.reversed;
      s.speedCurve = c.curve;
      // Every case has a hold, because one lost or doubled by the split would shift "z" and the
      // end of the timeline.
      s.holdMs = 120;
    });
    CaptionLine line;
    line.id = "l";
    line.start = 6000;
    line.end = 6500;
    composition.captions.lines = SharedList<CaptionLine>({line});
    // An odd source span, so that no speed divides it evenly.
    auto controller = controllerOf(
        {seg("s", 10000, 13001), seg("z", 0, 5000, SegmentType::clip, "z")}, composition);
    // "z" is at index 1 here and at index 2 once "s" is in two pieces.
    const int64_t zStart = controller->layout().placements[1].startMs;
    const int64_t end = controller->layout().mainEnd();
    const auto lines = controller->composition().captions.lines;
    ASSERT_TRUE(splitSegmentAt(*controller, c.at));
    const TimelineLayout& after = controller->layout();
    ASSERT_EQ(after.placements.size(), 3u);
    EXPECT_EQ(after.placements[2].startMs, zStart);
    EXPECT_EQ(after.mainEnd(), end);
    // Sharing the list is stricter than having equal times: the split must not rewrite the
    // captions at all.
    EXPECT_TRUE(controller->composition().captions.lines->sharesWith(*lines));
    // Without a curve (which each part plays in full) the cut stays under
    // the playhead: within a ms, or a source ms when slowed.
    if (c.curve == SpeedCurve::none) {
      const double slowest = std::min(c.speed, 1.0);
      // One source ms lasts 1 / speed ms on the timeline, so at half speed the cut may be off by 2
      // ms, and by 1 ms at normal speed or faster.
      EXPECT_LE(std::abs(after.placements[0].endMs() - c.at), int64_t(std::ceil(1 / slowest)));
    }
    const double secondSpeed = after.placements[1].settings.speed;
    // The first half keeps the exact speed. The second may differ by a thousandth of it, which
    // leaves room for the rounded lengths of both halves to add up to the whole.
    EXPECT_NEAR(secondSpeed, c.speed, c.speed * 1e-3);
    EXPECT_EQ(after.placements[0].settings.speed, c.speed);
  }
}

// Both pieces need at least 300 ms: a cut at 300 is allowed, one at 299 makes the first too short,
// and one at 1701 leaves 2000 - 1701 = 299 for the second. The gap runs from 2000 to 2500, so 2100
// meets no segment, and 9000 is past the main end at 4500.
TEST(SplitSegment, RefusalsCommitNothing) {
  struct Case {
    const char* name;
    int64_t at;
    bool lockMain;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"299 ms after the in point", 299, false, false},
      {"300 ms after the in point", 300, false, true},
      {"299 ms before the out point", 1701, false, false},
      {"locked main track", 1000, true, false},
      {"in the gap", 2100, false, false},
      {"after the main end", 9000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    composition.gaps = std::map<std::string, int64_t>{{"b", 500}};
    composition.mainTrack.locked = c.lockMain;
    // a 0..2000, gap, b 2500..4500
    auto controller = controllerOf({seg("a", 0, 2000), seg("b", 0, 2000)}, composition);
    const SnapshotPtr before = controller->currentSnapshot();
    EXPECT_EQ(splitSegmentAt(*controller, c.at), c.ok);
    // Compares the snapshot pointers, so a refusal must keep the very same snapshot and not commit
    // an equal one.
    EXPECT_EQ(controller->currentSnapshot() == before, !c.ok);
  }
}

// At 1500 both segments play, and the incoming b is cut 500 ms in, at source 5500. Its first half
// keeps the fade and the second begins with a plain cut, or the halves would fade into each other.
// Keyframe times are source times; both halves get one at 5500 with x = 500 / 2000 = 0.25, so the
// motion continues across the cut.
TEST(SplitSegment, InsideATransitionTheIncomingSegmentSplitsWithItsKeyframes) {
  auto composition = testing::withSettings({}, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.transitionMs = 1000;
    s.keyframes = std::vector<Keyframe>{{.time = 5000, .x = 0}, {.time = 7000, .x = 1}};
  });
  // a 0..2000; b 1000..3000 over source 5000..7000.
  auto controller = controllerOf({seg("a", 0, 2000), seg("b", 5000, 7000)}, composition);
  ASSERT_TRUE(splitSegmentAt(*controller, 1500));
  const auto& segments = controller->reel().segments;
  EXPECT_EQ(segments[0], seg("a", 0, 2000));
  EXPECT_EQ(segments[1].endMs, 5500);
  EXPECT_EQ(segments[2].startMs, 5500);
  const auto& first = controller->composition().segmentSettings("b");
  const auto& second = controller->composition().segmentSettings(segments[2].id);
  EXPECT_EQ(first.transition, TransitionType::fade);
  EXPECT_EQ(second.transition, TransitionType::cut);
  ASSERT_EQ(first.keyframes.size(), 2u);
  ASSERT_EQ(second.keyframes.size(), 2u);
  EXPECT_EQ(first.keyframes[1].time, 5500);
  EXPECT_EQ(second.keyframes[0], first.keyframes[1]);
  EXPECT_NEAR(second.keyframes[0].x, 0.25, 1e-9);
}

}  // namespace
}  // namespace tandrel
