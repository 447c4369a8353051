/*
 * Feeds segments and composition settings to TimelineLayout::compute and checks the placements it
 * returns. Speed, speed curve and hold set a placement's length; gaps and transitions set its
 * start relative to the one before. The later tests build on those placements to convert between
 * source and timeline time, find uncovered times, derive transition layers and translate
 * keyframes. No controller is involved: the layout is computed from the reel and composition
 * passed in.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "timeline/speed_curve.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;
using testing::withSettings;

using Edit = std::function<void(SegmentSettings&)>;
// Makes an edit for withSettings, so the case tables below can name a change in one word. The
// value is captured by copy, because the edit runs long after this call has returned.
Edit speed(double v) {
  return [v](SegmentSettings& s) { s.speed = v; };
}
Edit transition(TransitionType type, int64_t ms) {
  return [type, ms](SegmentSettings& s) {
    s.transition = type;
    s.transitionMs = ms;
  };
}
Edit hold(int64_t ms) {
  return [ms](SegmentSettings& s) { s.holdMs = ms; };
}

struct Placed {
  std::string id;
  // Overlap is how far the placement reaches back into the one before it; start already includes
  // it.
  int64_t start, duration, overlap;
  bool operator==(const Placed&) const = default;
};

struct LayoutCase {
  const char* name;
  std::vector<ReelSegment> segments;
  // Pairs of segment id and edit; segments not listed keep their default settings.
  std::vector<std::pair<std::string, Edit>> settings;
  std::map<std::string, int64_t> gaps;
  std::vector<Placed> expected;
  // End of the last placement. Overlaps shorten it, while holds and gaps lengthen it.
  int64_t mainEnd;
};

TEST(TimelineLayout, PlacesSequencesOfSpeedsHoldsTransitionsAndGaps) {
  const std::vector<LayoutCase> cases = {
      {"hooks play before clips listed earlier",
       {seg("c", 0, 1000), seg("h", 5000, 5500, SegmentType::hook)},
       {},
       {},
       {{"h", 0, 500, 0}, {"c", 500, 1000, 0}},
       1500},
      {"speeds round halves away from zero",
       {seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000)},
       {{"a", speed(3)}, {"b", speed(0.3)}, {"c", speed(1.5)}},
       {},
       {{"a", 0, 333, 0}, {"b", 333, 3333, 0}, {"c", 3666, 667, 0}},
       4333},
      {"speeds beyond 0.25..4 are limited",
       {seg("a", 0, 1000), seg("b", 0, 1000)},
       {{"a", speed(8)}, {"b", speed(0.1)}},
       {},
       {{"a", 0, 250, 0}, {"b", 250, 4000, 0}},
       4250},
      {"hold lengthens the placement",
       {seg("a", 0, 2000)},
       {{"a", hold(500)}},
       {},
       {{"a", 0, 2500, 0}},
       2500},
      {"fade overlaps the previous segment",
       {seg("a", 0, 1000), seg("b", 0, 1000)},
       {{"b", transition(TransitionType::fade, 400)}},
       {},
       {{"a", 0, 1000, 0}, {"b", 600, 1000, 400}},
       1600},
      {"a long transition takes half of the shorter neighbour",
       {seg("a", 0, 1000), seg("b", 0, 1000)},
       {{"b", transition(TransitionType::dissolve, 2000)}},
       {},
       {{"a", 0, 1000, 0}, {"b", 500, 1000, 500}},
       1500},
      {"halves drop the remainder",
       {seg("a", 0, 1001), seg("b", 0, 1001)},
       {{"b", transition(TransitionType::fade, 900)}},
       {},
       {{"a", 0, 1001, 0}, {"b", 501, 1001, 500}},
       1502},
      {"a gap switches the transition off",
       {seg("a", 0, 1000), seg("b", 0, 1000)},
       {{"b", transition(TransitionType::fade, 400)}},
       {{"b", 200}},
       {{"a", 0, 1000, 0}, {"b", 1200, 1000, 0}},
       2200},
      {"the first segment's transition never overlaps",
       {seg("a", 0, 1000)},
       {{"a", transition(TransitionType::fade, 400)}},
       {{"a", 300}},
       {{"a", 300, 1000, 0}},
       1300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    // withSettings returns a changed copy, so the result is passed on from edit to edit; otherwise
    // just the last one would remain.
    for (const auto& [id, edit] : c.settings) composition = withSettings(composition, id, edit);
    composition.gaps = c.gaps;
    const auto layout = TimelineLayout::compute(reelOf(c.segments), composition);
    std::vector<Placed> placed;
    for (const auto& p : layout.placements) {
      placed.push_back({p.segment.id, p.startMs, p.durationMs, p.overlapMs});
    }
    EXPECT_EQ(placed, c.expected);
    EXPECT_EQ(layout.mainEnd(), c.mainEnd);
  }
}

TEST(TimelineLayout, LimitedSpeedIsTheSpeedThePlacementCarries) {
  const auto composition = withSettings({}, "a", speed(8));
  const auto layout = TimelineLayout::compute(reelOf({seg("a", 0, 1000)}), composition);
  // The placement holds the limited speed 4, not the 8 in the settings. Conversions have to use
  // the limited value: 100 ms on the timeline cover 400 ms of source.
  EXPECT_EQ(layout.placements[0].settings.speed, 4);
  EXPECT_EQ(layout.placements[0].timelineToSource(100), 400);
}

// The three segments cover a hold, reversed playback with a hold, and double speed. Both
// directions are checked, with times inside and outside each segment.
TEST(TimelineLayout, MapsBetweenSourceAndTimeline) {
  ReelComposition composition = withSettings({}, "held", hold(500));
  composition = withSettings(composition, "back", [](SegmentSettings& s) {
    s.reversed = true;
    s.holdMs = 500;
  });
  composition = withSettings(composition, "fast", speed(2));
  // "held" ends at 2500 with its hold, so a gap of 1500 puts "back" at 4000.
  composition.gaps = std::map<std::string, int64_t>{{"back", 1500}};
  // held 0..2500 (hold from 2000), back 4000..6500 reversed, fast 6500..7500.
  const auto layout = TimelineLayout::compute(
      reelOf({seg("held", 1000, 3000), seg("back", 10000, 12000), seg("fast", 0, 2000)}),
      composition);
  const auto& held = layout.placements[0];
  const auto& back = layout.placements[1];
  const auto& fast = layout.placements[2];
  // The expected values below are timeline times based on this start, so there is no use going on
  // if it is wrong.
  ASSERT_EQ(back.startMs, 4000);

  // During a hold, the last frame stands still: "held" stays at source 3000 from 2000 on. "back"
  // runs from 12000 down and rests at 10000. Double speed turns 100 ms after 6500 into source 200,
  // and a time before the start gives the first source time.
  const std::vector<std::tuple<const PlacedSegment*, int64_t, int64_t>> toSource = {
      {&held, 0, 1000},   {&held, 1999, 2999},  {&held, 2000, 3000},  {&held, 2499, 3000},
      {&held, -50, 1000}, {&back, 4000, 12000}, {&back, 5000, 11000}, {&back, 6400, 10000},
      {&fast, 6600, 200}, {&fast, 7500, 2000},
  };
  for (const auto& [p, t, expected] : toSource) {
    EXPECT_EQ(p->timelineToSource(t), expected) << p->segment.id << " at " << t;
  }
  // Source times outside the segment go to the nearest end of the moving part. 9000 gives 2000 for
  // "held", the start of its hold, not its end at 2500.
  const std::vector<std::tuple<const PlacedSegment*, int64_t, int64_t>> toTimeline = {
      {&held, 500, 0},      {&held, 2000, 1000}, {&held, 9000, 2000}, {&back, 11000, 5000},
      {&back, 12000, 4000}, {&back, 9000, 6000}, {&fast, 300, 6650},
  };
  for (const auto& [p, s, expected] : toTimeline) {
    EXPECT_EQ(p->sourceToTimeline(s), expected) << p->segment.id << " of " << s;
  }
  // Every time inside the hold counts as the moment it began, so 2400 becomes 2000 here.
  EXPECT_EQ(held.placementTime(2400), 2000);
  EXPECT_EQ(held.sourceOffsetAt(2400), 2000);
}

TEST(TimelineLayout, SpeedCurvesMapThroughTheirTimeTable) {
  // Positions outside 0..1 are limited, so -1 gives the value at the start, 4; from there the
  // curve falls to 1.
  EXPECT_DOUBLE_EQ(speedCurveValueAt(SpeedCurve::flashIn, -1), 4);
  EXPECT_DOUBLE_EQ(speedCurveValueAt(SpeedCurve::flashIn, 0.25), 2.5);
  EXPECT_DOUBLE_EQ(speedCurveValueAt(SpeedCurve::flashIn, 0.75), 1);
  EXPECT_DOUBLE_EQ(speedCurveValueAt(SpeedCurve::none, 0.3), 1);
  // The table gives the timeline time reached after each of 48 equal source steps. Without a
  // curve, 4800 ms at speed 2 last 2400 ms, or 50 ms a step.
  const auto flat = speedCurveTimeTable(SpeedCurve::none, 4800, 2);
  EXPECT_DOUBLE_EQ(flat[1], 50);
  EXPECT_DOUBLE_EQ(flat[48], 2400);

  for (SpeedCurve curve : {SpeedCurve::montage, SpeedCurve::hero, SpeedCurve::bullet,
                           SpeedCurve::flashIn, SpeedCurve::flashOut}) {
    SCOPED_TRACE(nameOf(curve));
    const auto composition = withSettings({}, "a", [curve](SegmentSettings& s) {
      s.speedCurve = curve;
      s.speed = 1.5;
      s.holdMs = 100;
    });
    const auto layout = TimelineLayout::compute(reelOf({seg("a", 2000, 6800)}), composition);
    const PlacedSegment& p = layout.placements[0];
    // Must stop here on null, since the table is dereferenced below.
    ASSERT_NE(p.speedCurveTable(), nullptr);
    const auto table = speedCurveTimeTable(curve, 4800, 1.5);
    EXPECT_EQ(*p.speedCurveTable(), table);
    // The last table entry is the playing time. It is rounded once, and the hold is added after
    // it.
    EXPECT_EQ(p.durationMs, std::llround(table[48]) + 100);
    EXPECT_EQ(p.sourceToTimeline(2000), 0);
    // The source's end maps to the start of the hold, 100 ms before the placement's end.
    EXPECT_EQ(p.sourceToTimeline(6800), p.durationMs - 100);
    EXPECT_EQ(p.timelineToSource(p.durationMs - 50), 6800);
    int64_t previous = -1;
    for (int64_t s = 2000; s <= 6800; s += 100) {
      const int64_t t = p.sourceToTimeline(s);
      EXPECT_GE(t, previous);
      previous = t;
      // Timeline times are whole milliseconds, and fast passages cover several source milliseconds
      // in one of them, so the round trip may be off by up to 4.
      EXPECT_NEAR(p.timelineToSource(t), s, 4) << "source " << s;
    }
  }
}

TEST(TimelineLayout, UncoveredTimesAndTheTail) {
  ReelComposition composition = withSettings({}, "c", transition(TransitionType::fade, 400));
  composition.gaps = std::map<std::string, int64_t>{{"a", 300}, {"b", 200}};
  const Reel reel = reelOf({seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000)});
  // a 300..1300, b 1500..2500, c 2100..3100 (overlap 400).
  const auto plain = TimelineLayout::compute(reel, composition);
  // A separate copy, so the same main track is laid out once without and once with a text running
  // past its end.
  ReelComposition withText = composition;
  withText.texts = std::vector<TextOverlay>{{.id = "t", .start = 0, .end = 4000}};
  const auto tailed = TimelineLayout::compute(reel, withText);
  // The text ends at 4000 and the main track at 3100, which leaves a tail of 900.
  EXPECT_EQ(tailed.tailAfterMain(), 900);
  EXPECT_EQ(tailed.layerEndMs(), 4000);

  // Starts count as covered and ends do not: 1299 is covered, 1300 is not. From 3100 on, a time is
  // uncovered only if the tail reaches it; without a tail the timeline is simply over.
  const std::vector<std::tuple<int64_t, bool, bool>> cases = {
      // time, uncovered without tail, uncovered with tail
      {0, true, true},      {299, true, true},   {300, false, false},  {1299, false, false},
      {1300, true, true},   {1499, true, true},  {1500, false, false}, {2200, false, false},
      {3099, false, false}, {3100, false, true}, {3999, false, true},
  };
  for (const auto& [t, plainExpected, tailExpected] : cases) {
    EXPECT_EQ(plain.isUncoveredAt(t), plainExpected) << t;
    EXPECT_EQ(tailed.isUncoveredAt(t), tailExpected) << t;
  }
  EXPECT_TRUE(plain.startsUncovered());
  EXPECT_EQ(plain.startTimesById(),
            (std::map<std::string, int64_t>{{"a", 300}, {"b", 1500}, {"c", 2100}}));

  const auto layers =
      plain.transitionLayers([](const std::string& asset) { return "/m/" + asset; });
  // Of the three segments, "c" alone overlaps its predecessor, so there is one layer, covering
  // exactly the overlap 2100..2500.
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].id, "transition:c");
  EXPECT_EQ(layers[0].path, "/m/asset");
  EXPECT_EQ(layers[0].start, 2100);
  EXPECT_EQ(layers[0].duration, 400);
  // The layer is there for the picture and must add no sound.
  EXPECT_EQ(layers[0].volume, 0);
  EXPECT_FALSE(layers[0].keepAudio);
}

TEST(TimelineLayout, EmptyReelAndOverlayEnd) {
  ReelComposition c;
  // With no segments and no overlays there is no time to cover, so the start does not count as
  // uncovered. Once overlays exist below, it does.
  EXPECT_FALSE(TimelineLayout::compute(reelOf({}), c).startsUncovered());
  c.texts = std::vector<TextOverlay>{{.id = "t", .start = 0, .end = 500},
                                     {.disabled = true, .id = "off", .start = 0, .end = 9000}};
  c.effects = std::vector<EffectClip>{{.id = "e", .start = 8000, .duration = 0}};
  c.audioClips = std::vector<AudioClip>{{.id = "a", .start = 100, .duration = 600}};
  CaptionLine late{.id = "l", .start = 0, .end = 7000};
  c.captions.enabled = true;
  c.captions.synced = true;
  c.captions.lines = SharedList<CaptionLine>{late};
  const auto layout = TimelineLayout::compute(reelOf({}), c);
  EXPECT_TRUE(layout.placements.empty());
  EXPECT_EQ(layout.mainEnd(), 0);
  // The sound decides, 100 + 600 = 700. The disabled text ending at 9000, the effect of length 0
  // at 8000 and the synced caption ending at 7000 do not count.
  EXPECT_EQ(layout.layerEndMs(), 700);
  EXPECT_TRUE(layout.startsUncovered());
  // Captions that are not synced do lengthen the overlays, so the line's end at 7000 now decides.
  c.captions.synced = false;
  EXPECT_EQ(overlayEnd(c), 7000);
}

TEST(TimelineLayout, KeyframesBetweenSourceAndPlacementClocks) {
  auto composition = withSettings({}, "b", [](SegmentSettings& s) {
    s.speed = 2;
    // One key inside the played source 1000..5000 and one on either side of it.
    s.keyframes = std::vector<Keyframe>{
        {.time = 500, .x = 0.1}, {.time = 3000, .x = 0.2}, {.time = 9000, .x = 0.3}};
  });
  // b plays source 1000..5000 at speed 2 from 1000 (after a).
  const auto layout =
      TimelineLayout::compute(reelOf({seg("a", 0, 1000), seg("b", 1000, 5000)}), composition);
  const PlacedSegment& b = layout.placements[1];
  const auto inside = b.keyframesInPlacement();
  ASSERT_EQ(inside.size(), 1u);
  // Placement time counts from the segment's own start, not from the timeline's: (3000 - 1000) / 2
  // = 1000 at double speed.
  EXPECT_EQ(inside[0].time, 1000);
  Keyframe moved = inside[0];
  moved.time = 1500;
  // Converting back goes 1000 + 1500 * 2 = 4000. The keys at 500 and 9000 were not in the list
  // passed in, so they have to be merged back in from the settings, in time order.
  const auto back = b.keyframesFromPlacement(KeyframeList{moved});
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].time, 500);
  EXPECT_EQ(back[1].time, 4000);
  EXPECT_EQ(back[1].x, 0.2);
  EXPECT_EQ(back[2].time, 9000);
}

}  // namespace
}  // namespace tandrel
