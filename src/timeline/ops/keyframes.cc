/*
 * Edits a segment's keyframes in the time of its placement and converts them back before storing.
 * The layout supplies the placement, which does both conversions and gives the transform at a
 * moment; the result goes into a copy of the segment's settings and is committed through the
 * controller. A segment without a placement is left alone.
 */
#include "timeline/ops/keyframes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "timeline/keyframe_edits.h"
#include "timeline/placed_segment.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

// A key at 1000 is near 960 and 1040, but not 1041.
bool isNearKeyframeTime(const Keyframe& key, int64_t timeMs) {
  return std::llabs(key.time - timeMs) <= kKeyframeNearMs;
}

bool toggleSegmentKeyframe(TimelineController& controller, const std::string& segmentId,
                           int64_t timeMs) {
  const PlacedSegment* placement = controller.layout().placementOf(segmentId);
  if (placement == nullptr) return false;
  // Sampled while the old keys still apply, because it is needed both for a new key and as the
  // static look once no key is left.
  const TransformSample sample = placement->transformAt(timeMs);
  const int64_t offset = placement->placementTime(timeMs);
  const KeyframeList onTimeline = placement->keyframesInPlacement();

  const bool removing = std::any_of(onTimeline.begin(), onTimeline.end(), [&](const Keyframe& k) {
    return isNearKeyframeTime(k, offset);
  });
  KeyframeList edited;
  if (removing) {
    std::vector<Keyframe> kept;
    for (const Keyframe& k : onTimeline) {
      if (!isNearKeyframeTime(k, offset)) kept.push_back(k);
    }
    edited = std::move(kept);
  } else {
    edited = insertKeyframe(onTimeline, Keyframe::linear(offset, sample));
  }

  SegmentSettings settings = controller.composition().segmentSettings(segmentId);
  settings.keyframes = placement->keyframesFromPlacement(edited);
  // Tests the converted list, not the edited one: keys kept outside the trimmed span still count,
  // and then the static values stay untouched.
  if (settings.keyframes.empty()) {
    settings.opacity = sample.opacity;
    settings.rotation = sample.rotation;
    settings.scale = sample.scale;
    settings.offsetX = sample.x;
    settings.offsetY = sample.y;
  }
  controller.updateSegmentSettings(segmentId, settings);
  return !removing;
}

void storeSegmentKeyframes(TimelineController& controller, const std::string& segmentId,
                           const KeyframeList& keys, const std::optional<std::string>& key) {
  const PlacedSegment* placement = controller.layout().placementOf(segmentId);
  if (placement == nullptr) return;
  std::vector<Keyframe> sorted = keys.toVector();
  // The stable sort leaves keys of equal time in the order they were passed.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  SegmentSettings settings = controller.composition().segmentSettings(segmentId);
  settings.keyframes = placement->keyframesFromPlacement(KeyframeList(std::move(sorted)));
  controller.updateSegmentSettings(segmentId, settings, key);
}

KeyframeStripModel KeyframeStripModel::fromPlacement(const PlacedSegment& placement) {
  // Both clocks share this copy of the placement, so the model stays usable after the layout it
  // came from is replaced.
  auto shared = std::make_shared<const PlacedSegment>(placement);
  return {.start = placement.startMs,
          .end = placement.endMs(),
          .sourceIn = placement.segment.startMs,
          .sourceOut = placement.segment.endMs,
          .timelineToSource = [shared](int64_t t) { return shared->timelineToSource(t); },
          .sourceToTimeline = [shared](int64_t t) { return shared->sourceToTimeline(t); }};
}

}  // namespace tandrel
