/*
 * Turns edit requests on the main sequence, given in timeline milliseconds, into new source
 * bounds, gaps or clip offsets and commits them. A request is multiplied by the segment's speed to
 * reach source time and limited to what the source and the minimum length allow. Ripple, slip and
 * roll edits of segments end in applySegmentChanges, which checks the lock and commits the reel
 * with its gaps as they are. trimSegment and moveSegmentInGaps instead write down the wished start
 * times and have the gaps recomputed from them. Layout references belong to the state before a
 * commit, so they are read before it and fetched again after it.
 */
#include "timeline/ops/segment_bounds.h"

#include <cmath>
#include <limits>
#include <map>

#include "timeline/item_lookup.h"
#include "timeline/model_helpers.h"
#include "timeline/reel_segment.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// An unknown source length: no limit.
constexpr int64_t kUnknownSourceMs = int64_t(1) << 40;
// The radius is inclusive: a marker exactly 400 ms from a cut still attracts it.
constexpr int64_t kBeatSnapRadiusMs = 400;

// The minimum length is a timeline length, so its source span grows with speed: 300 ms at speed 2
// needs 600 ms of source.
int64_t minSourceSpan(double speed) { return roundMs(double(kMinSegmentMs) * speed); }

// An empty lookup, an empty answer and a length of zero or less all count as unknown. The result
// is then 2^40 ms, about 35 years, which still leaves room for subtraction in int64_t and is exact
// as a double.
int64_t sourceLength(const SourceDurationLookup& lookup, const std::string& assetId) {
  if (!lookup) return kUnknownSourceMs;
  const auto length = lookup(assetId);
  return length && *length > 0 ? *length : kUnknownSourceMs;
}

// v limited to lo..hi; nothing when the bounds admit no value.
std::optional<int64_t> clampWithin(int64_t v, int64_t lo, int64_t hi) {
  if (lo > hi) return std::nullopt;
  return clampTo(v, lo, hi);
}

int64_t ceilDiv(double value) { return int64_t(std::ceil(value)); }
int64_t floorDiv(double value) { return int64_t(std::floor(value)); }

// Index of the placement with the id, -1 when it is not laid out.
int placementIndex(const TimelineLayout& layout, const std::string& segmentId) {
  for (size_t i = 0; i < layout.placements.size(); ++i) {
    if (layout.placements[i].segment.id == segmentId) return int(i);
  }
  return -1;
}

// Free time between the end of the placement before i and the start of i.
// A transition overlap leaves no free time (never a negative amount, which
// would force a move of its size).
int64_t roomBefore(const TimelineLayout& layout, int i) {
  // The first placement has no predecessor, so its free time is counted from time 0.
  const PlacedSegment& p = layout.placements[i];
  return std::max<int64_t>(0, i == 0 ? p.startMs : p.startMs - layout.placements[i - 1].endMs());
}

// Free time between the end of i and the start of the next (0 across an
// overlap); none for the last.
std::optional<int64_t> roomAfter(const TimelineLayout& layout, int i) {
  // An empty answer and 0 differ: empty means nothing follows and the end is open, 0 means the
  // next placement touches or overlaps. Callers also use the empty answer as a test for a missing
  // neighbour.
  if (size_t(i) + 1 >= layout.placements.size()) return std::nullopt;
  return std::max<int64_t>(0, layout.placements[i + 1].startMs - layout.placements[i].endMs());
}

// Works on a copy of the list, and an id that is not in it leaves the copy equal to the original.
std::vector<ReelSegment> replaced(const SharedList<ReelSegment>& segments,
                                  const ReelSegment& changed) {
  std::vector<ReelSegment> list = segments.toVector();
  for (ReelSegment& s : list) {
    if (s.id == changed.id) s = changed;
  }
  return list;
}

// Commits the reel with the changed segment and gaps that keep every segment
// at its wished start.
void commitKeepingStarts(TimelineController& controller, const ReelSegment& changed,
                         const std::map<std::string, int64_t>& wishedStarts,
                         std::optional<std::string> key) {
  // The gaps are computed against the reel that already holds the changed segment, because its new
  // length decides how much free time the others need to stay put. Reel and gaps then go into one
  // snapshot, so a single commit covers both.
  Reel reel = controller.reel().withSegments(replaced(controller.reel().segments, changed));
  ReelComposition composition = controller.composition();
  composition.gaps = gapsForStartTimes(reel, composition, wishedStarts);
  controller.commitSnapshot(EditorSnapshot{std::move(reel), std::move(composition)},
                            std::move(key));
}

}  // namespace

bool trimSegment(TimelineController& controller, const std::string& segmentId, SegmentEdge edge,
                 int64_t delta, const SourceDurationLookup& sourceDuration,
                 std::optional<std::string> key) {
  const TimelineLayout& layout = controller.layout();
  const int i = placementIndex(layout, segmentId);
  if (i < 0 || controller.composition().mainTrack.locked) return false;
  const PlacedSegment& p = layout.placements[i];
  const ReelSegment& s = p.segment;
  const double speed = p.settings.speed;
  const int64_t min = minSourceSpan(speed);
  // Begins with the present start of the laid out segments. Only the trimmed segment's entry may
  // change below, which is what keeps the others still.
  auto wished = layout.startTimesById();
  ReelSegment changed = s;

  if (edge == SegmentEdge::start) {
    // Two limits hold the start edge back: the free time before the segment and the source
    // material before its in point. With 500 ms free, a source start of 600 and speed 2, the
    // limits are -500 and -300, so the edge can go 300 ms earlier.
    const int64_t lo = std::max(-roomBefore(layout, i), ceilDiv(double(-s.startMs) / speed));
    // Going later is limited by the minimum length. A source span of 2000 at speed 2 needs 600,
    // which leaves 1400 of source or 700 ms on the timeline.
    const int64_t hi = floorDiv(double(s.endMs - s.startMs - min) / speed);
    const auto o = clampWithin(delta, lo, hi);
    // A delta that is limited to zero counts as no edit, so no commit is made for it.
    if (!o || *o == 0) return false;
    changed.startMs = s.startMs + roundMs(double(*o) * speed);
    // The start moves by the same timeline amount as the in point, so the end edge stays where it
    // was, up to rounding.
    wished[s.id] = p.startMs + *o;
  } else {
    // Negative when the segment already ends beyond a known source length. The upper limit is then
    // below zero, and even a delta of 0 pulls the end back into the source.
    const int64_t sourceRoom =
        floorDiv(double(sourceLength(sourceDuration, s.assetId) - s.endMs) / speed);
    const auto after = roomAfter(layout, i);
    // The last segment has no follower, so only its source limits how far it can grow. The wished
    // starts need no change in this branch because the segment's own start stays.
    const int64_t hi = after ? std::min(*after, sourceRoom) : sourceRoom;
    const auto o = clampWithin(delta, ceilDiv(double(min + s.startMs - s.endMs) / speed), hi);
    if (!o || *o == 0) return false;
    changed.endMs = s.endMs + roundMs(double(*o) * speed);
  }
  commitKeepingStarts(controller, changed, wished, std::move(key));
  return true;
}

bool setSegmentBounds(TimelineController& controller, const std::string& segmentId,
                      SegmentEdge edge, int64_t delta, const SourceDurationLookup& sourceDuration,
                      std::optional<std::string> key) {
  const PlacedSegment* p = controller.layout().placementOf(segmentId);
  if (!p) return false;
  const ReelSegment& s = p->segment;
  const int64_t min = minSourceSpan(p->settings.speed);
  // Converted to source time once, so the limits below are plain source positions: a delta of 500
  // at speed 2 moves the bound by 1000. Free time on the timeline plays no part, since later
  // segments follow.
  const int64_t d = roundMs(double(delta) * p->settings.speed);
  ReelSegment changed = s;
  if (edge == SegmentEdge::start) {
    const auto start = clampWithin(s.startMs + d, 0, s.endMs - min);
    if (!start) return false;
    changed.startMs = *start;
  } else {
    const auto end =
        clampWithin(s.endMs + d, s.startMs + min, sourceLength(sourceDuration, s.assetId));
    if (!end) return false;
    changed.endMs = *end;
  }
  // The lock check and the refusal of an unchanged bound are left to this call.
  return applySegmentChanges(controller, {changed}, std::move(key));
}

bool applySegmentChanges(TimelineController& controller, const std::vector<ReelSegment>& changed,
                         std::optional<std::string> key) {
  if (controller.composition().mainTrack.locked) return false;
  std::vector<ReelSegment> list = controller.reel().segments.toVector();
  bool boundsChanged = false;
  for (ReelSegment& s : list) {
    for (const ReelSegment& c : changed) {
      // Compared before the assignment, since afterwards the old bounds are gone. When changed
      // holds an id twice, the later entry wins.
      if (c.id != s.id) continue;
      boundsChanged |= c.startMs != s.startMs || c.endMs != s.endMs;
      s = c;
    }
  }
  // A change to other fields alone is dropped here. Once one segment's bounds differ, the whole
  // list is committed, including such other changes.
  if (!boundsChanged) return false;
  controller.commitReel(controller.reel().withSegments(std::move(list)), std::move(key));
  return true;
}

bool slipSegment(TimelineController& controller, const std::string& segmentId, int64_t delta,
                 const SourceDurationLookup& sourceDuration, std::optional<std::string> key) {
  const PlacedSegment* p = controller.layout().placementOf(segmentId);
  if (!p) return false;
  ReelSegment changed = p->segment;
  const int64_t length = changed.lengthMs();
  // A source shorter than the segment would give a negative limit. With 0 as the floor the range
  // stays valid and the segment starts at source 0.
  const int64_t latest =
      std::max<int64_t>(0, sourceLength(sourceDuration, changed.assetId) - length);
  // The delta is subtracted, so dragging right shows earlier material: a start of 1000 at speed 2
  // with a delta of 300 becomes 400. The end is then derived from the start, which keeps the
  // length exact even when the start was limited.
  changed.startMs =
      clampTo(changed.startMs - roundMs(double(delta) * p->settings.speed), int64_t(0), latest);
  changed.endMs = changed.startMs + length;
  return applySegmentChanges(controller, {changed}, std::move(key));
}

bool slipItem(TimelineController& controller, const std::string& itemId, int64_t delta,
              std::optional<int64_t> sourceDurationMs, std::optional<std::string> key) {
  const ReelComposition& composition = controller.composition();
  const auto item = findItemById(composition, itemId);
  if (!item) return false;
  const auto track = composition.trackById(itemTrackId(*item));
  // An item whose track is not found is treated as unlocked.
  if (track && track->locked) return false;
  const int64_t source =
      sourceDurationMs && *sourceDurationMs > 0 ? *sourceDurationMs : kUnknownSourceMs;

  // The lookup gives pointers to const items, so each branch edits its own copy and puts it back
  // by id.
  if (const auto* const* video = std::get_if<const VideoClip*>(&*item)) {
    VideoClip clip = **video;
    // The duration is timeline time, and multiplied by speed it is the source span the clip shows:
    // 2000 ms at speed 1.5 covers 3000. The in point may go no further than the source length less
    // that span.
    const int64_t span = roundMs(double(clip.duration) * clip.speed);
    const int64_t in = clampTo(clip.sourceIn - roundMs(double(delta) * clip.speed), int64_t(0),
                               std::max<int64_t>(0, source - span));
    if (in == clip.sourceIn) return false;
    clip.sourceIn = in;
    controller.commit(replaceItemById(composition, clip), std::move(key));
    return true;
  }
  if (const auto* const* audio = std::get_if<const AudioClip*>(&*item)) {
    AudioClip clip = **audio;
    if (!clip.remixPieces.empty()) return false;
    // No speed enters here: one timeline millisecond shifts the audio offset by one source
    // millisecond.
    const int64_t offset = clampTo(clip.sourceOffset - delta, int64_t(0),
                                   std::max<int64_t>(0, source - clip.duration));
    if (offset == clip.sourceOffset) return false;
    clip.sourceOffset = offset;
    controller.commit(replaceItemById(composition, clip), std::move(key));
    return true;
  }
  return false;
}

bool rollEdit(TimelineController& controller, const PlacedSegment& left, const PlacedSegment& right,
              int64_t delta, const SourceDurationLookup& sourceDuration,
              std::optional<std::string> key) {
  const ReelSegment& l = left.segment;
  const ReelSegment& r = right.segment;
  const double sl = left.settings.speed;
  const double sr = right.settings.speed;
  // Both limits are timeline times, so the two segments can be compared despite different speeds.
  // Take left 0 to 2000 at speed 1 with a source of 5000, and right 500 to 3000 at speed 2. Lower
  // is the greater of -1700 (left at its minimum) and -250 (right at source 0). Upper is the
  // smaller of 3000 (left source used up) and 950 (right at its minimum).
  const double lower = std::max((double(l.startMs - l.endMs) + double(kMinSegmentMs) * sl) / sl,
                                double(-r.startMs) / sr);
  const double upper = std::min(double(sourceLength(sourceDuration, l.assetId) - l.endMs) / sl,
                                (double(r.endMs - r.startMs) - double(kMinSegmentMs) * sr) / sr);
  if (lower > upper) return false;
  // Can still be empty after the test above, when no whole millisecond lies between the limits, as
  // with 0.2 and 0.8.
  const auto v = clampWithin(delta, ceilDiv(lower), floorDiv(upper));
  if (!v) return false;
  ReelSegment newLeft = l;
  ReelSegment newRight = r;
  // Each side applies the same timeline shift at its own speed, so what one gains the other loses.
  // In the example above a shift of 950 moves the left end to 2950 and the right start to 2400. A
  // shift of zero is refused by applySegmentChanges.
  newLeft.endMs = l.endMs + roundMs(double(*v) * sl);
  newRight.startMs = r.startMs + roundMs(double(*v) * sr);
  return applySegmentChanges(controller, {newLeft, newRight}, std::move(key));
}

bool rollCutAfter(TimelineController& controller, const std::string& segmentId, int64_t delta,
                  const SourceDurationLookup& sourceDuration, std::optional<std::string> key) {
  const TimelineLayout& layout = controller.layout();
  const int i = placementIndex(layout, segmentId);
  // Only the presence of a follower matters here; free time of 0 is the usual case of two touching
  // segments and passes.
  if (i < 0 || !roomAfter(layout, i)) return false;
  return rollEdit(controller, layout.placements[i], layout.placements[i + 1], delta, sourceDuration,
                  std::move(key));
}

bool slideSegment(TimelineController& controller, const std::string& segmentId, int64_t delta,
                  const SourceDurationLookup& sourceDuration, std::optional<std::string> key) {
  const TimelineLayout& layout = controller.layout();
  const int i = placementIndex(layout, segmentId);
  // Below 1 covers both an id that is not laid out and the first segment, which has no left
  // neighbour to lengthen or shorten.
  if (i < 1 || !roomAfter(layout, i)) return false;
  return rollEdit(controller, layout.placements[i - 1], layout.placements[i + 1], delta,
                  sourceDuration, std::move(key));
}

bool moveSegmentInGaps(TimelineController& controller, const std::string& segmentId, int64_t delta,
                       std::optional<std::string> key) {
  const TimelineLayout& layout = controller.layout();
  const int i = placementIndex(layout, segmentId);
  if (i < 0 || controller.composition().mainTrack.locked) return false;
  const auto after = roomAfter(layout, i);
  // Without a follower the move is open to the right. A quarter of the largest value leaves
  // headroom, so adding the start time below does not overflow.
  const int64_t hi = after ? *after : std::numeric_limits<int64_t>::max() / 4;
  const auto m = clampWithin(delta, -roomBefore(layout, i), hi);
  if (!m || *m == 0) return false;
  auto wished = layout.startTimesById();
  wished[segmentId] = layout.placements[i].startMs + *m;
  // Only gaps change, so the composition is committed alone and the reel stays as it is.
  ReelComposition composition = controller.composition();
  composition.gaps = gapsForStartTimes(controller.reel(), composition, wished);
  controller.commit(std::move(composition), std::move(key));
  return true;
}

int snapCutsToBeats(TimelineController& controller) {
  // Held as a local value, because the loop commits and so replaces the composition it came from.
  const auto markers = controller.composition().markers;
  if (markers.empty()) return 0;
  int moved = 0;
  // The layout is fetched anew for each cut, since an earlier move ripples the later ones. If the
  // first cut moves by 200, a second one at 5100 is measured at 5300.
  for (size_t j = 0; j + 1 < controller.layout().placements.size(); ++j) {
    const auto& placements = controller.layout().placements;
    // With a transition the cut is where the overlap begins: an end of 5000 and an overlap of 500
    // give 4500.
    const int64_t cut = placements[j].endMs() - placements[j + 1].overlapMs;
    std::optional<int64_t> nearest;
    for (int64_t marker : markers) {
      const int64_t distance = std::llabs(marker - cut);
      if (distance <= kBeatSnapRadiusMs && (!nearest || distance < std::llabs(*nearest - cut))) {
        nearest = marker;
      }
    }
    if (!nearest || *nearest == cut) continue;
    // Copied, because placements refers to the layout that the commit below replaces.
    const std::string id = placements[j].segment.id;
    if (setSegmentBounds(controller, id, SegmentEdge::end, *nearest - cut, {}, "beat-snap")) {
      ++moved;
    }
  }
  return moved;
}

}  // namespace tandrel
