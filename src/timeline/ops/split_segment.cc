#include "timeline/ops/split_segment.h"

#include <optional>

#include "timeline/reel_segment.h"
#include "timeline/segment_cuts.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Where a segment splits: the offset of the cut into its source span in the
// order it plays, and the second half's speed when it must differ.
struct SplitPoint {
  int64_t offset = 0;
  std::optional<double> secondSpeed;
};

// Each half's length rounds to whole ms on its own, so the halves of a cut at
// the wanted offset may play 1 ms longer or shorter together than the whole
// did and move everything after them. The cut goes instead to the nearest
// offset that ends the first half at the same ms and lets the halves add up;
// where there is none (a speed near 1, a curve), the second half plays a hair
// faster or slower so that it ends where the whole did.
SplitPoint splitPointNear(int64_t wanted, int64_t span, const SegmentSettings& settings) {
  const auto length = [&](int64_t part) { return playingLengthMs(part, settings); };
  const int64_t whole = length(span);
  const auto addsUp = [&](int64_t offset) {
    return length(offset) + length(span - offset) == whole;
  };
  if (addsUp(wanted)) return {wanted, std::nullopt};
  const int64_t firstLength = length(wanted);
  const auto fits = [&](int64_t offset) {
    return offset >= kMinSegmentMs && span - offset >= kMinSegmentMs &&
           length(offset) == firstLength;
  };
  for (int64_t step = 1;; ++step) {
    const bool below = fits(wanted - step);
    const bool above = fits(wanted + step);
    if (below && addsUp(wanted - step)) return {wanted - step, std::nullopt};
    if (above && addsUp(wanted + step)) return {wanted + step, std::nullopt};
    if (!below && !above) break;
  }
  const int64_t secondSpan = span - wanted;
  const int64_t secondLength = whole - firstLength;
  const double speed = playbackSpeed(settings.speed);
  SegmentSettings second = settings;
  second.speed = speed * unroundedPlayingMs(double(secondSpan), speed, settings.speedCurve) /
                 double(secondLength);
  // Beyond the speeds playback allows (a part at the limit), the cut stays.
  if (secondLength <= 0 || playbackSpeed(second.speed) != second.speed ||
      playingLengthMs(secondSpan, second) != secondLength) {
    return {wanted, std::nullopt};
  }
  return {wanted, second.speed};
}

}  // namespace

bool splitSegmentAt(TimelineController& controller, int64_t timeMs) {
  const TimelineLayout& layout = controller.layout();
  const ReelComposition& composition = controller.composition();
  if (layout.placements.empty() || composition.mainTrack.locked || layout.isUncoveredAt(timeMs)) {
    return false;
  }
  const int index = layout.lastStartingAtOrBefore(timeMs);
  if (index < 0) return false;
  const PlacedSegment& placement = layout.placements[index];
  const ReelSegment& segment = placement.segment;
  const int64_t wanted = placement.timelineToSource(timeMs);
  if (wanted - segment.startMs < kMinSegmentMs || segment.endMs - wanted < kMinSegmentMs) {
    return false;
  }

  const SegmentSettings& stored = composition.segmentSettings(segment.id);
  const bool reversed = stored.reversed;
  const int64_t span = segment.endMs - segment.startMs;
  const SplitPoint point =
      splitPointNear(reversed ? segment.endMs - wanted : wanted - segment.startMs, span, stored);
  const int64_t cut = reversed ? segment.endMs - point.offset : segment.startMs + point.offset;
  auto [before, after] = splitKeyframesAt(stored.keyframes, cut, stored.staticSample());
  // The piece playing first keeps the id and the incoming transition; the one
  // playing second gets the hold, so the freeze stays at the end. A reversed
  // segment plays its later source range first.
  ReelSegment first = segment;
  ReelSegment second = segment.withId(newId());
  SegmentSettings firstSettings = stored;
  SegmentSettings secondSettings = stored;
  if (reversed) {
    first.startMs = cut;
    second.endMs = cut;
    firstSettings.keyframes = after;
    secondSettings.keyframes = before;
    firstSettings.reversedPath.reset();
    secondSettings.reversedPath.reset();
    firstSettings.stabilization.reset();
    secondSettings.stabilization.reset();
  } else {
    first.endMs = cut;
    second.startMs = cut;
    firstSettings.keyframes = before;
    secondSettings.keyframes = after;
  }
  firstSettings.holdMs = 0;
  secondSettings.transition = TransitionType::cut;
  if (point.secondSpeed) secondSettings.speed = *point.secondSpeed;

  std::vector<ReelSegment> list;
  list.reserve(controller.reel().segments.size() + 1);
  for (const ReelSegment& s : controller.reel().segments) {
    if (s.id != segment.id) {
      list.push_back(s);
      continue;
    }
    list.push_back(first);
    list.push_back(second);
  }
  auto settings = composition.settingsBySegment.toMap();
  if (!stored.keyframes.empty() || firstSettings != stored) settings[segment.id] = firstSettings;
  settings[second.id] = secondSettings;
  ReelComposition next = composition;
  next.settingsBySegment = std::move(settings);
  const std::string secondId = second.id;
  controller.commitSnapshot(
      EditorSnapshot{controller.reel().withSegments(std::move(list)), std::move(next)});
  controller.select(SelectedItem{SelectionKind::segment, secondId});
  return true;
}

}  // namespace tandrel
