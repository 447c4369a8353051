/*
 * Gathers the times a dragged edge may snap to and picks the nearest one within reach. The times
 * and their owners lie in two parallel arrays, and ownerIndex gives each id a small number, so
 * snapTime compares integers in its loop and looks the excluded id up just once. The candidates
 * are copied values: they go stale when the layout, markers or lanes change and have to be
 * gathered again.
 */
#include "editor/timeline/timeline_snap.h"

#include <cstdlib>

#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_lanes.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

constexpr double kSnapPixels = 8;
// Owns no time: what an id owning nothing leaves out.
constexpr int32_t kNobody = -3;

int32_t ownerOf(SnapCandidates& candidates, const std::optional<std::string>& id) {
  if (!id) return SnapCandidates::kNoId;
  // The first id gets 0, the next new one 1. An id met before keeps its number, which is how a
  // segment's placement and its tile come to share one owner.
  const auto [it, added] =
      candidates.ownerIndex.try_emplace(*id, int32_t(candidates.ownerIndex.size()));
  return it->second;
}

void add(SnapCandidates& candidates, int64_t ms, int32_t owner) {
  candidates.times.push_back(ms);
  candidates.owners.push_back(owner);
}

}  // namespace

SnapCandidates snapCandidates(const TimelineLayout& layout, const ReelComposition& composition,
                              std::span<const TimelineLane> lanes) {
  SnapCandidates candidates;
  std::size_t count = layout.placements.size() * 2 + composition.markers.size();
  for (const TimelineLane& lane : lanes) count += lane.tiles.size() * 2;
  candidates.times.reserve(count);
  candidates.owners.reserve(count);
  // A segment's own placement edges belong to it as its tile's do, so a
  // segment never snaps back onto where it is.
  for (const PlacedSegment& placement : layout.placements) {
    const int32_t owner = ownerOf(candidates, placement.segment.id);
    add(candidates, placement.startMs, owner);
    add(candidates, placement.endMs(), owner);
  }
  for (const int64_t marker : composition.markers) add(candidates, marker, SnapCandidates::kAnyone);
  for (const TimelineLane& lane : lanes) {
    for (const TimelineTile& tile : lane.tiles) {
      const int32_t owner = ownerOf(candidates, tile.id);
      add(candidates, tile.startMs, owner);
      add(candidates, tile.endMs, owner);
    }
  }
  return candidates;
}

int64_t snapTime(const SnapCandidates& candidates, const SnapContext& context, int64_t ms,
                 const std::optional<std::string>& excludedId) {
  // Equal values mean no snapping: the setting is off and the modifier is up, or the setting is on
  // and the modifier is held.
  if (context.snapping == context.modifierHeld) return ms;
  int32_t excluded = SnapCandidates::kNoId;
  if (excludedId) {
    const auto found = candidates.ownerIndex.find(*excludedId);
    // An unknown id becomes kNobody, which matches no stored owner; kNoId would wrongly leave out
    // the caption tiles without an id.
    excluded = found == candidates.ownerIndex.end() ? kNobody : found->second;
  }
  int64_t best = 0;
  int64_t bestDistance = std::abs(ms);
  const auto consider = [&](int64_t time) {
    const int64_t distance = std::abs(ms - time);
    if (distance < bestDistance) {
      best = time;
      bestDistance = distance;
    }
  };
  consider(context.playheadMs);
  consider(context.timelineEndMs);
  const std::size_t count = candidates.times.size();
  const int64_t* times = candidates.times.data();
  const int32_t* owners = candidates.owners.data();
  for (std::size_t i = 0; i < count; ++i) {
    const int64_t distance = std::abs(ms - times[i]);
    if (distance < bestDistance && owners[i] != excluded) {
      best = times[i];
      bestDistance = distance;
    }
  }
  // At 60 pixels per second 8 px are about 133 ms, so a candidate 100 ms away is taken and one 200
  // ms away is not.
  const int64_t threshold = timeline_geometry::msAt(kSnapPixels, context.pixelsPerSecond);
  return bestDistance <= threshold ? best : ms;
}

}  // namespace tandrel
