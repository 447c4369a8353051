#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "timeline/keyframe.h"

namespace tandrel {

class TimelineController;
struct PlacedSegment;

// Keys this near (inclusive) count as the same key.
inline constexpr int64_t kKeyframeNearMs = 40;

// True when the key lies within 40 ms of the time (inclusive).
bool isNearKeyframeTime(const Keyframe& key, int64_t timeMs);

// Adds a key at the timeline time (a linear key holding the segment's
// transform there) or, when one lies within 40 ms, removes every key that
// near. Removing the last key stores the transform of that time as the
// segment's static values, so the picture does not jump. Commits without a
// coalescing key. True when a key was added; false when one was removed or
// the segment is not on the timeline (nothing is committed then).
bool toggleSegmentKeyframe(TimelineController& controller, const std::string& segmentId,
                           int64_t timeMs);

// Commits the keys (times relative to the placement's start; sorted here) as
// the segment's keys, keeping those a trim put outside its source span.
// Nothing happens for a segment that is not on the timeline.
void storeSegmentKeyframes(TimelineController& controller, const std::string& segmentId,
                           const KeyframeList& keys, const std::optional<std::string>& key);

// Where a segment sits, for the crop path's strip: its span on the timeline,
// its source span and the placement's two clocks.
struct KeyframeStripModel {
  int64_t start = 0;
  int64_t end = 0;  // start + duration (hold included)
  int64_t sourceIn = 0;
  int64_t sourceOut = 0;
  std::function<int64_t(int64_t)> timelineToSource;
  std::function<int64_t(int64_t)> sourceToTimeline;

  static KeyframeStripModel fromPlacement(const PlacedSegment& placement);
};

}  // namespace tandrel
