#include "timeline/ops/split_segment.h"

#include "timeline/reel_segment.h"
#include "timeline/segment_cuts.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {}  // namespace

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
  const int64_t cut = placement.timelineToSource(timeMs);
  if (cut - segment.startMs < kMinSegmentMs || segment.endMs - cut < kMinSegmentMs) return false;

  const SegmentSettings& stored = composition.segmentSettings(segment.id);
  const bool reversed = stored.reversed;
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

  std::vector<ReelSegment> list;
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
