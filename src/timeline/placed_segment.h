#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "timeline/keyframe.h"
#include "timeline/reel_segment.h"
#include "timeline/segment_settings.h"
#include "timeline/speed_curve.h"

namespace tandrel {

// One segment of the main sequence placed on the timeline. A value; its
// mappings between the segment's source clock and the timeline are the ones
// the preview, the render and every edit use.
struct PlacedSegment {
  int64_t gapMs = 0;  // empty time before this segment
  ReelSegment segment;
  // Effective settings: the composition's entry or the defaults, speed
  // limited to 0.25..4.
  SegmentSettings settings;
  int64_t startMs = 0;
  int64_t durationMs = 0;  // hold included
  int64_t overlapMs = 0;   // the transition into this segment

  int64_t endMs() const { return startMs + durationMs; }
  int64_t sourceSpanMs() const { return segment.endMs - segment.startMs; }
  // The span of the placement that plays source, before the hold.
  int64_t playingMs() const { return durationMs - settings.holdMs; }

  // The 49-entry time table of the curve, or nothing without one.
  const SpeedCurveTable* speedCurveTable() const { return curveTable.get(); }

  // Timeline time of a source time (clamped to the span; reversal applied).
  int64_t sourceToTimeline(int64_t sourceMs) const;
  // An offset into the source span to an offset into the placement.
  double sourceOffsetToTimeline(double offsetMs) const;
  // A source offset (clamped to the source span) as a whole-ms offset into
  // the placement (halves away from zero).
  int64_t timelineOffsetAt(double sourceOffsetMs) const;
  // Source time of a timeline time; the hold shows the last frame.
  int64_t timelineToSource(int64_t timelineMs) const;
  // An offset into the placement to an offset into the source span.
  double outputToSourceOffset(double outputMs) const;
  // Rounded source offset reached after an output offset; no reversal.
  int64_t sourceOffsetAt(int64_t outputMs) const;
  // The reversed copy to play: set only when it exists on disk.
  std::optional<std::string> reversedSourcePath() const;

  // A timeline time as a time within the placement, 0..playing length.
  int64_t placementTime(int64_t timelineMs) const;
  // The transform at a timeline time: the keyframes on the placement's clock,
  // else the static values; x and y are offsets from the canvas centre.
  TransformSample transformAt(int64_t timelineMs) const;
  // The keyframes inside the source span, on the placement's clock, by time.
  KeyframeList keyframesInPlacement() const;
  // The keyframes outside the source span, plus the given placement-clock
  // keyframes taken back to source time, by time.
  KeyframeList keyframesFromPlacement(const KeyframeList& placementKeys) const;

  std::shared_ptr<const SpeedCurveTable> curveTable;
};

}  // namespace tandrel
