#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tandrel {

struct ReelComposition;
struct TimelineLane;
struct TimelineLayout;

// The times an edge of a dragged thing may snap to, gathered once per lane
// rebuild: the main sequence's placement edges, the markers, then the start
// and end of every tile, in the order snapping tries them. The fixed times
// (0, the playhead, the timeline's end) come first and are given at each
// snap.
struct SnapCandidates {
  // Who a time belongs to: kAnyone (never left out), kNoId (a caption tile
  // without id) or an index of ownerIndex.
  static constexpr int32_t kAnyone = -1;
  static constexpr int32_t kNoId = -2;

  std::vector<int64_t> times;
  std::vector<int32_t> owners;
  std::unordered_map<std::string, int32_t> ownerIndex;
};

SnapCandidates snapCandidates(const TimelineLayout& layout, const ReelComposition& composition,
                              std::span<const TimelineLane> lanes);

struct SnapContext {
  // The "editor_snapping" setting, and whether Control is held now: the
  // modifier turns the setting around.
  bool snapping = true;
  bool modifierHeld = false;
  double pixelsPerSecond = 60;
  int64_t playheadMs = 0;
  int64_t timelineEndMs = 1000;
};

// The candidate nearest to ms when it lies within 8 px (in whole ms at the
// zoom), else ms. Candidates are tried in order: 0, the playhead, the end,
// then SnapCandidates' list; a later one wins only when strictly closer.
// Edges of the excluded id are left out (with none, the caption tiles
// without id are).
int64_t snapTime(const SnapCandidates& candidates, const SnapContext& context, int64_t ms,
                 const std::optional<std::string>& excludedId);

}  // namespace tandrel
