/*
 * Adds hold time to the segment found at the playhead, splitting it there first when enough of it
 * remains.
 */
#include "timeline/ops/freeze_frame.h"

#include <string>

#include "timeline/ops/split_segment.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

bool freezeFrameAtPlayhead(TimelineController& controller, int64_t playheadMs) {
  const auto& placements = controller.layout().placements;
  if (placements.empty()) return false;
  // The walk back ends at index 0 at the latest, so a playhead before every segment still gets the
  // first one.
  std::size_t index = placements.size() - 1;
  while (index > 0 && placements[index].startMs + placements[index].overlapMs > playheadMs) {
    --index;
  }
  const PlacedSegment& placed = placements[index];
  // Copied because the split can replace the layout that placed refers to.
  const std::string segmentId = placed.segment.id;
  if (placed.endMs() - playheadMs > 300) splitSegmentAt(controller, playheadMs);
  SegmentSettings settings = controller.composition().segmentSettings(segmentId);
  settings.holdMs += kFreezeFrameHoldMs;
  controller.updateSegmentSettings(segmentId, settings);
  return true;
}

}  // namespace tandrel
