/*
 * Checks the functions that divide segments: cutting ranges out of one, splitting its keyframes at
 * a source time, splitting off a range that gets its own reframe, and building a new reel from
 * chosen segments. They work on plain values and return new ones, so no controller or undo history
 * is involved. Besides the resulting spans, the tests follow what each part inherits: its id,
 * label, transition, hold and keyframes. Settings are looked up by segment id, so it matters which
 * part keeps the old one.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "timeline/reframe_settings.h"
#include "timeline/segment_cuts.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

using Spans = std::vector<std::pair<int64_t, int64_t>>;

Spans spansOf(const std::vector<ReelSegment>& segments) {
  Spans spans;
  for (const auto& s : segments) spans.emplace_back(s.startMs, s.endMs);
  return spans;
}

TEST(SegmentCuts, SilenceAndFillerCuts) {
  struct Case {
    const char* name;
    std::vector<MsRange> ranges;
    int64_t minLength, margin;
    Spans expected;
  };
  // The margin narrows a range on both sides, so 3000..5000 with 120 removes just 3120..4880. The
  // range 3000..3200 would become 3120..3080, which is empty, so nothing is cut. A range over the
  // whole segment leaves it unchanged instead of removing it. The 100 ms filler is cut although
  // minLength is 200, so minLength is not a lower limit for the length of a given range.
  const std::vector<Case> cases = {
      {"one silence", {{3000, 5000}}, 300, 120, {{0, 3120}, {4880, 10000}}},
      {"too short once narrowed", {{3000, 3200}}, 300, 120, {{0, 10000}}},
      {"covers everything", {{-100, 11000}}, 300, 120, {{0, 10000}}},
      {"starts before the segment", {{-500, 1000}}, 300, 120, {{880, 10000}}},
      {"outside the segment", {{12000, 13000}}, 300, 120, {{0, 10000}}},
      {"fillers, unsorted",
       {{5000, 5300}, {1000, 1100}},
       200,
       0,
       {{0, 1000}, {1100, 5000}, {5300, 10000}}},
  };
  // Type, label and manualCrop differ from plain values, so that it shows which of them the pieces
  // take over. The type and label are kept, manualCrop is cleared by a cut.
  ReelSegment segment = seg("s", 0, 10000, SegmentType::hook);
  segment.label = "Hook";
  segment.manualCrop = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = cutSilencesFromSegment(segment, c.ranges, c.minLength, c.margin);
    EXPECT_EQ(spansOf(pieces), c.expected);
    // A single piece does not prove that nothing was cut: the range that starts before the segment
    // also leaves one, 880..10000. Hence the span is checked as well.
    if (pieces.size() == 1 && c.expected == Spans{{0, 10000}}) {
      EXPECT_EQ(pieces[0], segment) << "an uncut segment comes back unchanged";
      continue;
    }
    // The first piece keeps the id and the later ones need ids of their own, or lookups by id
    // could not tell the pieces apart.
    EXPECT_EQ(pieces[0].id, "s");
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].label, "Hook");
      EXPECT_EQ(pieces[i].type, SegmentType::hook);
      EXPECT_FALSE(pieces[i].manualCrop);
      if (i > 0) EXPECT_NE(pieces[i].id, "s");
    }
  }
}

TEST(SegmentCuts, KeyframesSplitAtASourceTime) {
  const TransformSample fallback;
  // A straight line from 0.1 to 0.3 over 2000 ms, so the value at the cut in the middle is 0.2.
  const KeyframeList linearKeys{{.time = 1000, .x = 0.1}, {.time = 3000, .x = 0.3}};
  auto [before, after] = splitKeyframesAt(linearKeys, 2000, fallback);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(before[1].time, 2000);
  EXPECT_NEAR(before[1].x, 0.2, 1e-9);
  // Both halves carry the same key at the cut, so the motion does not jump there.
  EXPECT_EQ(before[1], after[0]);
  EXPECT_EQ(after[1], linearKeys[1]);

  // A key that lies on the cut is used as it is: x stays 0.7 and is not replaced by the 0.2 of the
  // straight line.
  const KeyframeList withKeyAtCut{linearKeys[0], {.time = 2000, .x = 0.7}, linearKeys[1]};
  auto [b2, a2] = splitKeyframesAt(withKeyAtCut, 2000, fallback);
  EXPECT_EQ(b2, (KeyframeList{withKeyAtCut[0], withKeyAtCut[1]}));
  EXPECT_EQ(a2, (KeyframeList{withKeyAtCut[1], withKeyAtCut[2]}));

  // Cutting behind the last key leaves the first half untouched, and the second gets one key that
  // holds the final value 0.3.
  auto [b3, a3] = splitKeyframesAt(linearKeys, 5000, fallback);
  EXPECT_EQ(b3, linearKeys);
  ASSERT_EQ(a3.size(), 1u);
  EXPECT_NEAR(a3[0].x, 0.3, 1e-9);

  // Without keys both halves stay empty; the fallback is not turned into a key.
  auto [b4, a4] = splitKeyframesAt({}, 5000, fallback);
  EXPECT_TRUE(b4.empty() && a4.empty());

  // An eased span across the cut is baked, so both halves keep its motion.
  Keyframe eased = linearKeys[0];
  eased.easing = Easing::forPreset(EasePreset::easeIn);
  const KeyframeList easedKeys{eased, linearKeys[1]};
  auto [b5, a5] = splitKeyframesAt(easedKeys, 2000, fallback);
  // Sampling compares the motion itself, since baking adds keys and the lists can no longer be
  // equal. The tolerance allows for the straight pieces that replace the curve.
  for (int64_t t : {1200, 1700, 2000}) {
    EXPECT_NEAR(interpolateKeyframes(b5.items(), t, fallback).x,
                interpolateKeyframes(easedKeys.items(), t, fallback).x, 0.01)
        << t;
  }
  EXPECT_NEAR(interpolateKeyframes(a5.items(), 2500, fallback).x,
              interpolateKeyframes(easedKeys.items(), 2500, fallback).x, 0.01);
  // The curve is already contained in the baked keys, so easing left on them would be applied a
  // second time.
  for (const auto& k : b5) EXPECT_TRUE(k.easing.isLinearEquivalent());
}

struct RangeCase {
  const char* name;
  // An empty value stands for the segment's own start or end.
  std::optional<int64_t> in, out;
  bool reversed;
  Spans spans;      // in list order
  int middleIndex;  // -1: nothing
  // The id stays with the part that comes first in the source. For a reversed segment that part is
  // last in the list.
  int keepsIdIndex;
};

TEST(SegmentCuts, RangeSplitsSnapAndGiveTheMiddleItsReframe) {
  // An edge that would leave a short remainder snaps to the segment's end: in at 200 becomes 0,
  // out at 9800 becomes 10000. Snapping lengthens the range 100..350 to 0..350, and it is
  // accepted, while 1000..1200 lies away from both ends and is refused as too short. A reversed
  // segment plays its source backwards, so its parts are listed from the latest source time to the
  // earliest.
  const std::vector<RangeCase> cases = {
      {"head and middle", 200, 5000, false, {{0, 5000}, {5000, 10000}}, 0, 0},
      {"head and tail", 2000, 9800, false, {{0, 2000}, {2000, 10000}}, 1, 0},
      {"too short", 1000, 1200, false, {}, -1, -1},
      {"snaps to the start", 100, 350, false, {{0, 350}, {350, 10000}}, 0, 0},
      {"three parts", 2000, 6000, false, {{0, 2000}, {2000, 6000}, {6000, 10000}}, 1, 0},
      {"three reversed parts", 2000, 6000, true, {{6000, 10000}, {2000, 6000}, {0, 2000}}, 1, 2},
      {"whole segment", std::nullopt, std::nullopt, false, {{0, 10000}}, 0, 0},
  };
  // Each of these settings belongs to the segment as a whole, and a split has to give it to one
  // part or drop it.
  ReelComposition c = testing::withSettings({}, "s", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.holdMs = 700;
    s.speedCurve = SpeedCurve::hero;
    s.reversedPath = "/r.mp4";
  });
  ReframeSettings reframe;
  reframe.mode = ReframeMode::autoFace;
  for (const auto& rc : cases) {
    SCOPED_TRACE(rc.name);
    const auto composition =
        testing::withSettings(c, "s", [&](SegmentSettings& s) { s.reversed = rc.reversed; });
    // The neighbours x and y show that the parts are put in at the place of s and that the rest of
    // the reel stays.
    const EditorSnapshot snapshot{reelOf({seg("x", 0, 500), seg("s", 0, 10000), seg("y", 0, 500)}),
                                  composition};
    const auto result = splitSegmentRange(snapshot, "s", reframe, rc.in, rc.out);
    if (rc.middleIndex < 0) {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result);
    const auto& segments = result->first.reel.segments.items();
    const std::vector<ReelSegment> parts(segments.begin() + 1, segments.end() - 1);
    EXPECT_EQ(segments.front().id, "x");
    EXPECT_EQ(segments.back().id, "y");
    EXPECT_EQ(spansOf(parts), rc.spans);
    EXPECT_EQ(parts[rc.middleIndex].id, result->second);
    EXPECT_EQ(parts[rc.keepsIdIndex].id, "s");
    const auto& settingsOf = [&](size_t i) -> const SegmentSettings& {
      return result->first.composition.segmentSettings(parts[i].id);
    };
    for (size_t i = 0; i < parts.size(); ++i) {
      const SegmentSettings& s = settingsOf(i);
      EXPECT_EQ(s.reframe.has_value(), int(i) == rc.middleIndex);
      // With the whole segment selected there is no cut, so hold and speed curve remain.
      if (parts.size() == 1) {
        EXPECT_EQ(s.holdMs, 700);
        EXPECT_EQ(s.speedCurve, SpeedCurve::hero);
        continue;
      }
      // In playback order the first part keeps the transition into the segment and the last one
      // keeps the hold at its end. The joins between parts are plain cuts, so the split does not
      // show.
      EXPECT_EQ(s.transition, i == 0 ? TransitionType::fade : TransitionType::cut);
      EXPECT_EQ(s.holdMs, i + 1 == parts.size() ? 700 : 0);
      // A speed curve and a reversed file were made for the full span and do not fit a part of it.
      EXPECT_EQ(s.speedCurve, SpeedCurve::none);
      EXPECT_FALSE(s.reversedPath);
    }
  }
  EXPECT_FALSE(splitSegmentRange({reelOf({seg("s", 0, 1000)}), c}, "nope", reframe, 0, 500));
}

TEST(SegmentCuts, ComposingAReelFromChosenSegments) {
  // Both b and c have a fade, so the result shows which of them loses it after reordering. The
  // settings of the reel as a whole that follow are chosen to tell kept values from dropped ones.
  ReelComposition c = testing::withSettings({}, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.speed = 2;
  });
  c = testing::withSettings(c, "c",
                            [](SegmentSettings& s) { s.transition = TransitionType::fade; });
  c.texts = std::vector<TextOverlay>{{.id = "t", .start = 0, .end = 100}};
  c.audioMix.ducking = true;
  c.audioMix.mainVolume = 0.5;
  c.backgroundColor = 0xFF123456;
  c.markers = std::vector<int64_t>{100};
  const Reel reel = reelOf({seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000)});

  // The order of the ids decides the order of the new reel, not the order in the source reel.
  const auto [composedReel, composed] = composeReelFromSegments(reel, c, {"c", "b"});
  EXPECT_EQ(spansOf(composedReel.segments.items()), (Spans{{0, 1000}, {0, 1000}}));
  EXPECT_EQ(composedReel.segments[0].id, "c");
  // Nothing comes before the first segment, so its fade becomes a cut; b is second and keeps its
  // own.
  EXPECT_EQ(composed.segmentSettings("c").transition, TransitionType::cut);
  EXPECT_EQ(composed.segmentSettings("b").transition, TransitionType::fade);
  EXPECT_EQ(composed.segmentSettings("b").speed, 2);
  EXPECT_EQ(composed.settingsBySegment.size(), 2u);
  // Texts and markers are tied to times on the old timeline, which mean nothing in the new order.
  EXPECT_TRUE(composed.texts.empty() && composed.markers.empty());
  // Ducking was on in the source reel and is switched off here, while the main volume and
  // background colour carry over.
  EXPECT_FALSE(composed.audioMix.ducking || composed.audioMix.normalize);
  EXPECT_EQ(composed.audioMix.mainVolume, 0.5);
  EXPECT_EQ(composed.backgroundColor, 0xFF123456);
  EXPECT_EQ(composed.captions, CaptionTrack{});
  // An unknown id throws instead of being skipped, so no reel comes out with a segment silently
  // left out.
  EXPECT_THROW(composeReelFromSegments(reel, c, {"a", "zz"}), std::invalid_argument);
}

}  // namespace
}  // namespace tandrel
