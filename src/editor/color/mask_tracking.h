#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "color/color_enums.h"
#include "color/node_mask.h"
#include "timeline/placed_segment.h"

namespace tandrel {

struct EditorSnapshot;
struct FaceTrackData;
struct MediaAsset;
class TimelineController;

// What a mask tracking run works on, taken when it starts: the placement of
// the graded clip, the target and the node.
struct MaskTrackingRun {
  PlacedSegment placement;
  ColorTarget target = ColorTarget::clip;
  std::string nodeId;
};

// The first main-sequence placement of the segment id; none without one.
std::optional<PlacedSegment> firstPlacementOf(const TimelineController& timeline,
                                              const std::string& segmentId);

// The local time of a grade's mask at a playhead: the playhead for the
// timeline target; for a clip the playhead less the start of the clip's
// first placement, 0 without one.
int64_t inspectorLocalTime(const TimelineController& timeline, ColorTarget target,
                           const std::optional<std::string>& clipId, int64_t playheadMs);

// The window keyframes of a face track over the placement's source span, in
// the placement's local time. Each sample is mapped through the segment's
// reframe at its own source time, so a panning crop is followed.
std::vector<WindowKeyframe> trackedWindowKeyframes(const EditorSnapshot& snapshot,
                                                   const PlacedSegment& placement,
                                                   const MediaAsset& asset,
                                                   const FaceTrackData& track);

// Stores the keyframes on the run's node as one edit without a key, read
// afresh from the run's target: only the node's keyframes change (and the
// tracking window is added when it has none). False, storing nothing, when
// the node (or the clip) is gone.
bool storeTrackedKeyframes(TimelineController& timeline, const MaskTrackingRun& run,
                           std::vector<WindowKeyframe> keyframes);

}  // namespace tandrel
