#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "timeline/placed_segment.h"

namespace tandrel {

struct Reel;
struct ReelComposition;
struct VideoClip;

// The gap wanted before a segment, given its id and the end of the placement
// before it (0 for the first).
using GapFunction = std::function<int64_t(const std::string& segmentId, int64_t runningEnd)>;

// The main sequence laid out in time. An immutable value: computed once per
// state and read by the preview, the render, the panels and the edits.
struct TimelineLayout {
  std::vector<PlacedSegment> placements;  // playing order
  int64_t overlayEndMs = 0;

  // The layout of a reel with its composition and the composition's gaps.
  static TimelineLayout compute(const Reel& reel, const ReelComposition& composition);

  // End of the last placement; 0 without placements.
  int64_t mainEnd() const { return placements.empty() ? 0 : placements.back().endMs(); }
  // How long layers run on after the main sequence.
  int64_t tailAfterMain() const { return layerEndMs() - mainEnd(); }
  // The timeline length: the later of the main end and the overlay end.
  int64_t layerEndMs() const { return std::max(mainEnd(), overlayEndMs); }

  // True where no segment plays (gaps, before the first, the tail).
  bool isUncoveredAt(int64_t timelineMs) const;
  bool startsUncovered() const;
  // The same segments at the same places with the same settings: what is
  // laid out along the placements (caption lines, for one) stays.
  bool samePlacements(const TimelineLayout& other) const;
  std::map<std::string, int64_t> startTimesById() const;
  // The placement with the segment id, or nullptr.
  const PlacedSegment* placementOf(const std::string& segmentId) const;
  // Index of the last placement starting at or before t (the incoming segment
  // inside a transition); -1 when none.
  int lastStartingAtOrBefore(int64_t timelineMs) const;
  // One layer per transition overlap, playing the incoming segment.
  std::vector<VideoClip> transitionLayers(
      const std::function<std::string(const std::string& assetId)>& pathOf) const;
};

// A segment's speed limited to what playback allows (0.25..4).
double playbackSpeed(double speed);
// How long a source span plays at a speed (already limited) under a curve.
double unroundedPlayingMs(double sourceSpanMs, double speed, SpeedCurve curve);
// The whole ms a placement of a source span plays under the settings' speed
// and curve, its hold left out: the length every layout gives it.
int64_t playingLengthMs(int64_t sourceSpanMs, const SegmentSettings& settings);

// The placements of the reel's segments, hooks first, under the gap function.
std::vector<PlacedSegment> layoutMainSequence(const Reel& reel, const ReelComposition& composition,
                                              const GapFunction& gapOf);

// Index among the reel's clip segments (hooks left out) at which a segment
// dropped at a time goes: at the placement it lands on, or after it when
// past that one's middle; 0 on a hook, the end past the timeline.
std::size_t clipInsertIndex(const TimelineLayout& layout, const std::vector<ReelSegment>& clips,
                            int64_t timeMs);

// The latest end of the enabled overlay items (and of unsynced, shown caption
// lines); 0 when there are none.
int64_t overlayEnd(const ReelComposition& composition);

// Source time of an overlay video clip at a timeline time.
int64_t videoClipSourceTimeAt(const VideoClip& clip, int64_t timelineMs);

}  // namespace tandrel
