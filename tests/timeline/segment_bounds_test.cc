/*
 * Checks the edits that move segment edges, cuts and whole segments: how far each may go, what it
 * does to source spans and timeline placements, and when it is refused. The table tests build a
 * new controller for each case, run one edit and compare spans read from the reel with placements
 * read from the layout, since an edit may change one and leave the other alone. An accepted edit
 * returns true and adds one undo step, while a refused one returns false and leaves the history
 * alone. Deltas are timeline milliseconds, cut down to the room there is; if no room is left, the
 * edit is refused.
 */
#include <gtest/gtest.h>

#include "timeline/ops/segment_bounds.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::seg;
using testing::withSettings;
using Span = std::pair<int64_t, int64_t>;

// The map is captured by value, so the lookup stays usable after the argument is gone. An id that
// is not in the map gives nullopt, which stands for a source of unknown length, not one of length
// zero.
SourceDurationLookup sourcesOf(std::map<std::string, int64_t> lengths) {
  return [lengths](const std::string& id) -> std::optional<int64_t> {
    auto it = lengths.find(id);
    if (it == lengths.end()) return std::nullopt;
    return it->second;
  };
}

std::vector<Span> sourceSpans(const TimelineController& c) {
  std::vector<Span> spans;
  for (const auto& s : c.reel().segments) spans.emplace_back(s.startMs, s.endMs);
  return spans;
}

// Reads the computed layout, so gaps, speed and transition overlaps are already included here,
// unlike in sourceSpans.
std::vector<Span> placements(const TimelineController& c) {
  std::vector<Span> spans;
  for (const auto& p : c.layout().placements) spans.emplace_back(p.startMs, p.endMs());
  return spans;
}

// Three segments: a 0..2000, gap 500, b 2500..4500, c 4500..5500 (source
// spans a 1000..3000, b 0..2000, c 5000..6000; b's asset is 2600 ms long).
ReelComposition threeSegmentsComposition() {
  ReelComposition composition;
  composition.gaps = std::map<std::string, int64_t>{{"b", 500}};
  return composition;
}
std::vector<ReelSegment> threeSegments() {
  return {seg("a", 1000, 3000, SegmentType::clip, "A"), seg("b", 0, 2000, SegmentType::clip, "B"),
          seg("c", 5000, 6000, SegmentType::clip, "C")};
}
// "A" is left out on purpose: the end of segment a is then limited by its neighbour and not by its
// source. B leaves 600 ms after b's out point and C leaves 100 ms after c's, and the clamped cases
// below rely on these numbers.
const auto kSources = sourcesOf({{"B", 2600}, {"C", 6100}});

TEST(SegmentBounds, EditsMoveBoundsAndPlacements) {
  struct Case {
    const char* name;
    std::function<bool(TimelineController&)> op;
    std::vector<Span> sources;
    std::vector<Span> timeline;
  };
  using E = SegmentEdge;
  // Trim keeps the other segments in place, so extending a by 900 gets just the 500 ms gap: 3000
  // becomes 3500. Ripple shifts what follows: shortening a by 500 puts b at 2000. Roll moves one
  // cut: -200 turns b's end into 1800 and c's start into 4800, and the reel still ends at 5500.
  // Slide by 300 ends a at 3300 and starts c at 5300, while b keeps its source span. Slip
  // subtracts the delta from both source edges, so 400 turns 1000..3000 into 600..2600.
  const std::vector<Case> cases = {
      {"trim end into the gap stops at the gap; b keeps its start",
       [](auto& c) { return trimSegment(c, "a", E::end, 900, kSources); },
       {{1000, 3500}, {0, 2000}, {5000, 6000}},
       {{0, 2500}, {2500, 4500}, {4500, 5500}}},
      {"trim start inward keeps the later segments",
       [](auto& c) { return trimSegment(c, "b", E::start, 700, kSources); },
       {{1000, 3000}, {700, 2000}, {5000, 6000}},
       {{0, 2000}, {3200, 4500}, {4500, 5500}}},
      {"trim end of the last segment stops at its source end",
       [](auto& c) { return trimSegment(c, "c", E::end, 500, kSources); },
       {{1000, 3000}, {0, 2000}, {5000, 6100}},
       {{0, 2000}, {2500, 4500}, {4500, 5600}}},
      {"trim end inward stops at 300 ms",
       [](auto& c) { return trimSegment(c, "c", E::end, -900, kSources); },
       {{1000, 3000}, {0, 2000}, {5000, 5300}},
       {{0, 2000}, {2500, 4500}, {4500, 4800}}},
      {"ripple end shifts every later segment; the gap stays",
       [](auto& c) { return setSegmentBounds(c, "a", E::end, -500); },
       {{1000, 2500}, {0, 2000}, {5000, 6000}},
       {{0, 1500}, {2000, 4000}, {4000, 5000}}},
      {"ripple end stops at the source length",
       [](auto& c) { return setSegmentBounds(c, "b", E::end, 5000, kSources); },
       {{1000, 3000}, {0, 2600}, {5000, 6000}},
       {{0, 2000}, {2500, 5100}, {5100, 6100}}},
      {"ripple start stops at source 0",
       [](auto& c) { return setSegmentBounds(c, "a", E::start, -5000); },
       {{0, 3000}, {0, 2000}, {5000, 6000}},
       {{0, 3000}, {3500, 5500}, {5500, 6500}}},
      {"slip shows earlier material for a drag to the right",
       [](auto& c) { return slipSegment(c, "a", 400, kSources); },
       {{600, 2600}, {0, 2000}, {5000, 6000}},
       {{0, 2000}, {2500, 4500}, {4500, 5500}}},
      {"slip stops at the end of the source",
       [](auto& c) { return slipSegment(c, "b", -5000, kSources); },
       {{1000, 3000}, {600, 2600}, {5000, 6000}},
       {{0, 2000}, {2500, 4500}, {4500, 5500}}},
      {"roll moves the cut, the total stays",
       [](auto& c) { return rollCutAfter(c, "b", -200, kSources); },
       {{1000, 3000}, {0, 1800}, {4800, 6000}},
       {{0, 2000}, {2500, 4300}, {4300, 5500}}},
      {"roll to the right stops at the left source's end",
       [](auto& c) { return rollCutAfter(c, "b", 900, kSources); },
       {{1000, 3000}, {0, 2600}, {5600, 6000}},
       {{0, 2000}, {2500, 5100}, {5100, 5500}}},
      {"roll with an unknown left source stops at the right segment's 300 ms",
       [](auto& c) { return rollCutAfter(c, "b", 5000, {}); },
       {{1000, 3000}, {0, 2700}, {5700, 6000}},
       {{0, 2000}, {2500, 5200}, {5200, 5500}}},
      {"slide: the previous segment gains what the next loses",
       [](auto& c) { return slideSegment(c, "b", 300, kSources); },
       {{1000, 3300}, {0, 2000}, {5300, 6000}},
       {{0, 2300}, {2800, 4800}, {4800, 5500}}},
      {"move in gaps stops at the previous segment",
       [](auto& c) { return moveSegmentInGaps(c, "b", -800); },
       {{1000, 3000}, {0, 2000}, {5000, 6000}},
       {{0, 2000}, {2000, 4000}, {4500, 5500}}},
      {"move in gaps of the last segment has no limit to the right",
       [](auto& c) { return moveSegmentInGaps(c, "c", 10000); },
       {{1000, 3000}, {0, 2000}, {5000, 6000}},
       {{0, 2000}, {2500, 4500}, {14500, 15500}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = testing::makeController(threeSegments(), threeSegmentsComposition());
    // Holds the state from before the edit, for the comparison after undo.
    const SnapshotPtr before = controller->currentSnapshot();
    ASSERT_TRUE(c.op(*controller));
    EXPECT_EQ(sourceSpans(*controller), c.sources);
    EXPECT_EQ(placements(*controller), c.timeline);
    // Also holds for roll and slide, which change two or more segments: they must go in as one
    // commit, or a single undo would leave the cut half moved.
    EXPECT_EQ(controller->undoCount(), 1u);
    controller->undo();
    // Compares contents, not pointers: undo has to bring back an equal state, gaps included.
    EXPECT_EQ(*controller->currentSnapshot(), *before);
  }
}

TEST(SegmentBounds, RefusalsCommitNothing) {
  struct Case {
    const char* name;
    std::function<bool(TimelineController&)> op;
    // Defaults to false, so that just the locked cases have to name it.
    bool lockMain = false;
  };
  using E = SegmentEdge;
  // The segments are a at 0..1000 and short directly behind it at 1000..1300, both from source 0
  // and with no gap. That leaves no free time between them, no earlier material to reveal, and in
  // short no length to give up, because 300 ms is the minimum. Most deltas here are small, so that
  // it is the missing room that causes the refusal and not the size of the request.
  const std::vector<Case> cases = {
      {"trim of an unknown segment", [](auto& c) { return trimSegment(c, "x", E::end, 10, {}); }},
      {"trim on a locked main track", [](auto& c) { return trimSegment(c, "a", E::end, -10, {}); },
       true},
      {"trim end with no room after", [](auto& c) { return trimSegment(c, "a", E::end, 1, {}); }},
      {"trim of a 300 ms segment shorter",
       [](auto& c) { return trimSegment(c, "short", E::end, -50, {}); }},
      {"trim start of a segment already at source 0",
       [](auto& c) { return trimSegment(c, "short", E::start, -50, {}); }},
      {"ripple on a locked main track",
       [](auto& c) { return setSegmentBounds(c, "a", E::end, -100); }, true},
      {"ripple of a 300 ms segment shorter",
       [](auto& c) { return setSegmentBounds(c, "short", E::start, 100); }},
      {"slip past the source start", [](auto& c) { return slipSegment(c, "short", 100, {}); }},
      {"roll after the last segment", [](auto& c) { return rollCutAfter(c, "short", 10, {}); }},
      {"roll into a right segment starting at source 0",
       [](auto& c) { return rollCutAfter(c, "a", -100, {}); }},
      {"slide of the first segment", [](auto& c) { return slideSegment(c, "a", 10, {}); }},
      {"slide of the last segment", [](auto& c) { return slideSegment(c, "short", 10, {}); }},
      {"move in gaps without free time", [](auto& c) { return moveSegmentInGaps(c, "a", 100); }},
      {"applying unchanged bounds",
       [](auto& c) {
         auto s = c.reel().segments[0];
         // Changes the label alone. The start and end are the same as before, so there are no
         // bounds to apply and the call has to return false, even though the segment passed in
         // differs from the stored one.
         s.label = "renamed";
         return applySegmentChanges(c, {s});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    composition.mainTrack.locked = c.lockMain;
    auto controller =
        testing::makeController({seg("a", 0, 1000), seg("short", 0, 300)}, composition);
    const SnapshotPtr before = controller->currentSnapshot();
    EXPECT_FALSE(c.op(*controller));
    // Compares the snapshot pointers, which is stricter than comparing contents: committing an
    // equal copy would fail here too.
    EXPECT_EQ(controller->currentSnapshot(), before);
  }
}

TEST(SegmentBounds, TheFirstStartEdgeStopsAtTimeZeroOrSourceZero) {
  // The first segment starts 500 ms into the timeline.
  const std::vector<std::tuple<int64_t, Span, Span>> cases = {
      {300, {0, 2000}, {200, 2200}},   // source 0 comes first
      {1000, {500, 2000}, {0, 1500}},  // timeline 0 comes first
  };
  // The start edge has two limits, and the nearer one wins. With source start 300 there are 300 ms
  // of earlier material but 500 ms of free timeline, so the edge moves by 300 and the segment
  // begins at 200. With source start 1000 the 500 ms of timeline run out first, so the source
  // begins at 500 and the segment at 0.
  for (const auto& [sourceStart, source, timeline] : cases) {
    ReelComposition composition;
    // A gap on the first segment is what gives its start edge room to the left.
    composition.gaps = std::map<std::string, int64_t>{{"a", 500}};
    auto controller =
        testing::makeController({seg("a", sourceStart, 2000), seg("b", 0, 1000)}, composition);
    ASSERT_TRUE(trimSegment(*controller, "a", SegmentEdge::start, -5000, {}));
    EXPECT_EQ(sourceSpans(*controller)[0], source);
    EXPECT_EQ(placements(*controller)[0], timeline);
    // The trim must not move b. Its start follows from the untrimmed length: 500 + 2000 - 300 =
    // 2200 in the first case and 500 + 2000 - 1000 = 1500 in the second.
    EXPECT_EQ(placements(*controller)[1].first, 500 + 2000 - sourceStart);
  }
}

TEST(SegmentBounds, SpeedConvertsTimelineDeltasToSource) {
  // At speed 2 the shortest span is 600 ms of source and 10 ms of timeline
  // are 20 ms of source.
  auto controller =
      testing::makeController({seg("a", 0, 2000), seg("b", 0, 1000)},
                              withSettings({}, "a", [](SegmentSettings& s) { s.speed = 2; }));
  // The -10 ms is timeline time; at speed 2 it takes 20 ms off the source end, 2000 to 1980.
  ASSERT_TRUE(setSegmentBounds(*controller, "a", SegmentEdge::end, -10));
  EXPECT_EQ(controller->reel().segments[0].endMs, 1980);
  // Far more than can be removed, so the end stops where 600 ms of source remain.
  ASSERT_TRUE(setSegmentBounds(*controller, "a", SegmentEdge::end, -5000));
  EXPECT_EQ(controller->reel().segments[0].endMs, 600);
  // The minimum length applies to timeline time: 600 ms of source at speed 2 last 300 ms.
  EXPECT_EQ(controller->layout().placements[0].durationMs, 300);
  // The segment is at its minimum now, so even a small inward trim has nothing to take.
  EXPECT_FALSE(trimSegment(*controller, "a", SegmentEdge::end, -10, {}));
}

TEST(SegmentBounds, ATransitionOverlapLeavesNoRoomButAllowsInwardTrims) {
  // b fades in over 400 ms, so it starts 400 ms before a ends.
  auto composition = withSettings({}, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.transitionMs = 400;
  });
  auto controller = testing::makeController({seg("a", 0, 2000), seg("b", 1000, 3000)}, composition);
  // The refusals below depend on this overlap. If the layout did not pull b forward from 2000 to
  // 1600, they would no longer cover the overlapping case.
  ASSERT_EQ(controller->layout().placements[1].startMs, 1600);
  // There is source material before 1000, so it is the overlap with a that blocks the edge. The
  // next two calls meet the same overlap from a's end and from moving b as a whole.
  EXPECT_FALSE(trimSegment(*controller, "b", SegmentEdge::start, -200, {}));
  EXPECT_FALSE(trimSegment(*controller, "a", SegmentEdge::end, 200, {}));
  EXPECT_FALSE(moveSegmentInGaps(*controller, "b", -100));
  // Moving inward needs no free time next to the segment, so the overlap does not stand in the
  // way. At speed 1 the source start goes from 1000 to 1100.
  ASSERT_TRUE(trimSegment(*controller, "b", SegmentEdge::start, 100, {}));
  EXPECT_EQ(controller->reel().segments[1].startMs, 1100);
}

TEST(SegmentBounds, DragsWithOneKeyAreOneUndoStep) {
  auto controller = testing::makeController(threeSegments(), threeSegmentsComposition());
  for (int step = 0; step < 5; ++step) {
    // The last argument is the merge key: calls with the same key join one undo step. Each delta
    // counts from the current state and not from the start of the drag, so five steps of 50 add up
    // to 250, which still fits into the 500 ms gap.
    ASSERT_TRUE(trimSegment(*controller, "a", SegmentEdge::end, 50, kSources, "trim-a"));
  }
  EXPECT_EQ(controller->reel().segments[0].endMs, 3250);
  EXPECT_EQ(controller->undoCount(), 1u);
}

TEST(SegmentBounds, LinkedSoundFollowsATrimWithFadesNoLongerThanItself) {
  // The shared link id ties the sound to segment a, so editing the segment changes the sound as
  // well.
  auto composition = withSettings({}, "a", [](SegmentSettings& s) { s.linkId = "L"; });
  // The sound covers the same 0..2000 on the timeline as segment a. Its fades of 900 ms fit into
  // 2000 but not into the 500 that remain after the trim.
  composition.audioClips = std::vector<AudioClip>{{.linkId = "L",
                                                   .id = "sound",
                                                   .role = AudioRole::sfx,
                                                   .start = 0,
                                                   .duration = 2000,
                                                   .sourceOffset = 1000,
                                                   .fadeIn = 900,
                                                   .fadeOut = 900}};
  auto controller = testing::makeController({seg("a", 1000, 3000), seg("b", 0, 1000)}, composition);
  ASSERT_TRUE(setSegmentBounds(*controller, "a", SegmentEdge::end, -1500));
  const AudioClip& clip = controller->composition().audioClips[0];
  EXPECT_EQ(clip.duration, 500);
  // Sets an upper limit and no exact value: a fade may be shortened in any way that keeps it
  // within the clip.
  EXPECT_LE(clip.fadeIn, clip.duration);
  EXPECT_LE(clip.fadeOut, clip.duration);
}

TEST(SegmentBounds, SlipItemMovesTheSourceOfOverlayClips) {
  ReelComposition composition;
  // At speed 2 the 1000 ms on the timeline use 2000 ms of source, so the clip shows 1000..3000.
  composition.videos = std::vector<VideoClip>{
      {.id = "v", .speed = 2, .start = 0, .duration = 1000, .sourceIn = 1000}};
  // Two kinds of audio: "music" has a plain source offset to move, while "remixed" is built from
  // pieces, and slipping it is refused.
  composition.audioClips = std::vector<AudioClip>{
      {.id = "music", .start = 0, .duration = 1000, .sourceOffset = 300},
      {.remixPieces = {{0, 500}}, .id = "remixed", .start = 0, .duration = 1000}};
  composition.images = std::vector<ImageOverlay>{{.id = "img", .start = 0, .end = 1000}};
  struct Case {
    const char* name;
    std::string id;
    int64_t delta;
    // Length of the source; nullopt means unknown, and then there is no upper limit for the in
    // point.
    std::optional<int64_t> source;
    std::optional<int64_t> expected;  // in point or offset; none: refused
  };
  // For the video, 100 ms times speed 2 is 200, so the in point goes from 1000 to 800. With a
  // source of 3500 the latest in point is 3500 - 2000 = 1500. With a source of 3000 the clip
  // already ends with its source, so -10 changes nothing and is refused. For the audio, a delta of
  // -100 moves the offset from 300 to 400.
  const std::vector<Case> cases = {
      {"video: delta times speed", "v", 100, std::nullopt, 800},
      {"video: stops at source 0", "v", 1000, std::nullopt, 0},
      {"video: stops where the span ends with the source", "v", -5000, 3500, 1500},
      {"video: unchanged is refused", "v", -10, 3000, std::nullopt},
      {"audio: no speed conversion", "music", -100, std::nullopt, 400},
      {"audio: stops at 0", "music", 500, std::nullopt, 0},
      {"audio with remix pieces", "remixed", 100, std::nullopt, std::nullopt},
      {"an image", "img", 100, std::nullopt, std::nullopt},
      {"unknown", "nothing", 100, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = testing::makeController({seg("a", 0, 1000)}, composition);
    ASSERT_EQ(slipItem(*controller, c.id, c.delta, c.source), c.expected.has_value());
    if (!c.expected) {
      EXPECT_EQ(controller->undoCount(), 0u);
      continue;
    }
    const auto& next = controller->composition();
    // Index 0 is enough for audio, because the accepted audio cases all slip "music", the first
    // clip in the list.
    const int64_t value = c.id == "v" ? next.videos[0].sourceIn : next.audioClips[0].sourceOffset;
    EXPECT_EQ(value, *c.expected);
  }
}

TEST(SegmentBounds, SnapCutsToBeats) {
  struct Case {
    const char* name;
    std::vector<int64_t> markers;
    int moved;
    std::vector<Span> timeline;
  };
  // Cuts at 1000 and 2000.
  const std::vector<Case> cases = {
      {"no markers", {}, 0, {{0, 1000}, {1000, 2000}, {2000, 3000}}},
      {"a marker on a cut", {1000}, 0, {{0, 1000}, {1000, 2000}, {2000, 3000}}},
      {"401 ms away is ignored", {1401}, 0, {{0, 1000}, {1000, 2000}, {2000, 3000}}},
      {"equal distances take the first listed",
       {1390, 610},
       1,
       {{0, 1390}, {1390, 2390}, {2390, 3390}}},
      {"later cuts are measured after earlier moves",
       {1200, 2300},
       2,
       {{0, 1200}, {1200, 2300}, {2300, 3300}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    composition.markers = c.markers;
    auto controller = testing::makeController(
        {seg("a", 0, 1000), seg("b", 5000, 6000), seg("c", 8000, 9000)}, composition);
    EXPECT_EQ(snapCutsToBeats(*controller), c.moved);
    EXPECT_EQ(placements(*controller), c.timeline);
    // Several moved cuts share one undo step, and a run that moves nothing must not leave an empty
    // step in the history.
    EXPECT_EQ(controller->undoCount(), c.moved > 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tandrel
