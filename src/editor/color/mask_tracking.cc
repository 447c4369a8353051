/*
 * Carries face tracking over to the window mask of a grade node. Samples in source time and source
 * coordinates become keyframes in the local time of a placement, and these are then written to the
 * clip's grade or the timeline's grade. A run holds only a placement, a target and a node id, so
 * storing looks the node up in the current composition and keeps edits made since the run began.
 */
#include "editor/color/mask_tracking.h"

#include <utility>

#include "color/grade_graph.h"
#include "color/mask_edits.h"
#include "fx/face_track.h"
#include "fx/face_track_window_keys.h"
#include "fx/reframe_mapper.h"
#include "timeline/editor_snapshot.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_grade.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

std::optional<PlacedSegment> firstPlacementOf(const TimelineController& timeline,
                                              const std::string& segmentId) {
  for (const PlacedSegment& placement : timeline.layout().placements) {
    if (placement.segment.id == segmentId) return placement;
  }
  return std::nullopt;
}

int64_t inspectorLocalTime(const TimelineController& timeline, ColorTarget target,
                           const std::optional<std::string>& clipId, int64_t playheadMs) {
  if (target == ColorTarget::timeline) return playheadMs;
  if (!clipId) return 0;
  const auto placement = firstPlacementOf(timeline, *clipId);
  // The result is negative while the playhead is before the clip: a start of 5000 and a playhead
  // of 4200 give -800.
  return placement ? playheadMs - placement->startMs : 0;
}

std::vector<WindowKeyframe> trackedWindowKeyframes(const EditorSnapshot& snapshot,
                                                   const PlacedSegment& placement,
                                                   const MediaAsset& asset,
                                                   const FaceTrackData& track) {
  const TimedReframeMapper mapPoint = [&](int64_t sourceMs, double x, double y) {
    return reframeMapperFor(snapshot, placement.segment, &asset, sourceMs)(x, y);
  };
  const auto mapTime = [&placement](int64_t sourceMs) {
    // A source time that falls at 5400 on the timeline, in a placement starting at 5000, gets its
    // key at 400.
    return placement.sourceToTimeline(sourceMs) - placement.startMs;
  };
  return faceTrackWindowKeys(track, placement.segment.startMs, placement.segment.endMs, mapPoint,
                             mapTime);
}

bool storeTrackedKeyframes(TimelineController& timeline, const MaskTrackingRun& run,
                           std::vector<WindowKeyframe> keyframes) {
  const ReelComposition& composition = timeline.composition();
  const std::string& clipId = run.placement.segment.id;
  // Only the clip target needs its clip to exist still. A timeline grade can be stored after the
  // clip has gone.
  if (run.target == ColorTarget::clip && !timeline.isSegmentId(clipId)) return false;
  GradeGraph graph;
  if (run.target == ColorTarget::timeline) {
    graph = effectiveTimelineGrade(composition);
  } else if (const auto& stored = composition.segmentSettings(clipId).gradeGraph) {
    graph = *stored;
  }
  const GradeNode* found = nullptr;
  for (const GradeNode& node : graph.nodes) {
    if (node.id == run.nodeId) {
      found = &node;
      break;
    }
  }
  if (!found) return false;
  GradeNode node = *found;
  // A node without a mask starts from a default one.
  node.mask = withTrackedKeyframes(node.mask.value_or(NodeMask{}), std::move(keyframes));
  const GradeGraph next = replaceNode(graph, node);
  if (run.target == ColorTarget::timeline) {
    // The timeline's grade is a field of the composition, so a changed copy of the whole
    // composition is committed.
    ReelComposition changed = composition;
    changed.gradeGraph = next;
    timeline.commit(std::move(changed));
    return true;
  }
  // Starting from the clip's current settings keeps its other values as they are.
  SegmentSettings settings = composition.segmentSettings(clipId);
  settings.gradeGraph = next;
  timeline.updateSegmentSettings(clipId, settings);
  return true;
}

}  // namespace tandrel
