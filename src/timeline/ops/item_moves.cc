/*
 * Moves overlay items by building a changed copy of the composition and committing it once at the
 * end, so a refused move leaves nothing half done. A group move shifts the listed items by one
 * shared delta; a single move may also change the track and takes linked clips along. When a sound
 * is linked to a main-sequence segment, the free time around the segment decides how far both may
 * go, and the segment's new place is written as gaps.
 */
#include "timeline/ops/item_moves.h"

#include <algorithm>
#include <limits>

#include "timeline/item_lookup.h"
#include "timeline/model_helpers.h"
#include "timeline/ops/linked_retime.h"
#include "timeline/ops/selection.h"
#include "timeline/ops/tracks.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Upper limit for a start in retimeItem: 2^31 ms, about 24.8 days.
constexpr int64_t kLatestStartMs = int64_t(1) << 31;

ReelComposition withItemMoved(const ReelComposition& composition, const ItemRef& item,
                              const std::string& trackId, int64_t start) {
  return std::visit(
      [&](const auto* found) {
        return replaceItemById(composition, moveItemTo(*found, trackId, start));
      },
      item);
}

}  // namespace

// A sound without a link id is turned away before the comparison; otherwise it would match a
// segment whose link id is also absent. The first match in reel order is the answer.
std::optional<std::string> linkedSegmentOf(const TimelineController& controller,
                                           const std::string& itemId) {
  if (!controller.linkage()) return std::nullopt;
  const auto item = findItemById(controller.composition(), itemId);
  if (!item) return std::nullopt;
  const auto* audio = std::get_if<const AudioClip*>(&*item);
  if (!audio || !(*audio)->linkId) return std::nullopt;
  const auto& settings = controller.composition().settingsBySegment;
  for (const ReelSegment& segment : controller.reel().segments) {
    const SegmentSettings* stored = settings.find(segment.id);
    if (stored && stored->linkId == (*audio)->linkId) return segment.id;
  }
  return std::nullopt;
}

bool hasLinkedItems(const TimelineController& controller, const std::string& itemId) {
  return !controller.linkedItemIds(itemId).empty();
}

// Example: a segment at 5000 to 8000, with the previous one ending at 4000 and the next starting
// at 8500, may shift from -1000 to 500, so a wish of -3000 gives -1000.
int64_t allowedSegmentShift(const TimelineController& controller, const std::string& segmentId,
                            int64_t wishedShiftMs) {
  if (controller.mainMagnet() || controller.composition().mainTrack.locked) return 0;
  const auto& placements = controller.layout().placements;
  const auto at = std::find_if(placements.begin(), placements.end(),
                               [&](const PlacedSegment& p) { return p.segment.id == segmentId; });
  if (at == placements.end()) return 0;
  // The first segment can go back as far as time 0, and the last one has no limit forwards.
  const int64_t roomBefore =
      at == placements.begin() ? at->startMs : at->startMs - std::prev(at)->endMs();
  const int64_t roomAfter = std::next(at) == placements.end()
                                ? std::numeric_limits<int64_t>::max()
                                : std::next(at)->startMs - at->endMs();
  // The bounds are held to at most 0 and at least 0, so the range stays valid and includes
  // standing still even if neighbours overlap.
  return clampTo(wishedShiftMs, std::min<int64_t>(0, -roomBefore), std::max<int64_t>(0, roomAfter));
}

// Takes the start times from the controller's current layout, changes one and has the gaps worked
// out anew. The passed composition should therefore still have the main sequence which that layout
// shows.
ReelComposition shiftSegment(const TimelineController& controller,
                             const ReelComposition& composition, const std::string& segmentId,
                             int64_t shiftMs) {
  if (shiftMs == 0) return composition;
  auto starts = controller.layout().startTimesById();
  if (auto found = starts.find(segmentId); found != starts.end()) found->second += shiftMs;
  ReelComposition result = composition;
  result.gaps = gapsForStartTimes(controller.reel(), composition, starts);
  return result;
}

// Only listed items move; linked clips are not fetched here as they are in retimeItem.
bool moveItems(TimelineController& controller,
               const std::vector<std::pair<std::string, int64_t>>& starts, int64_t deltaMs,
               const std::optional<std::string>& key) {
  const ReelComposition& current = controller.composition();
  std::vector<std::pair<ItemRef, int64_t>> moving;
  for (const auto& [id, start] : starts) {
    const auto item = findItemById(current, id);
    // Skipped items are dropped before the earliest start is sought, so they cannot limit the
    // others.
    if (!item || isTrackLocked(controller, itemTrackId(*item)) || linkedSegmentOf(controller, id)) {
      continue;
    }
    moving.emplace_back(*item, start);
  }
  if (moving.empty()) return false;
  int64_t earliest = moving.front().second;
  for (const auto& entry : moving) earliest = std::min(earliest, entry.second);
  // One delta for the whole group keeps the distances: starts 300 and 1000 with -500 become 0 and
  // 700, as the delta is raised to -300.
  const int64_t delta = std::max(deltaMs, -earliest);
  ReelComposition next = current;
  for (const auto& [item, start] : moving) {
    // Counts from the passed start, not the item's present one, so repeated drag steps do not add
    // up.
    next = withItemMoved(next, item, itemTrackId(item), start + delta);
  }
  controller.commit(std::move(next), key);
  return true;
}

bool retimeItem(TimelineController& controller, const std::string& itemId,
                const std::optional<std::string>& key, std::optional<int64_t> startMs,
                std::optional<std::string> trackId) {
  const ReelComposition& current = controller.composition();
  const auto item = findItemById(current, itemId);
  if (!item) return false;
  const std::string target = trackId.value_or(itemTrackId(*item));
  const auto targetTrack = current.trackById(target);
  // The main track carries the main sequence, never overlay items.
  if (!targetTrack || targetTrack->isMain()) return false;
  const auto allowed = allowedTrackKinds(*item);
  if (std::find(allowed.begin(), allowed.end(), targetTrack->kind) == allowed.end()) return false;
  if (targetTrack->locked || isTrackLocked(controller, itemTrackId(*item))) return false;
  const int64_t oldStart = itemStart(*item);
  const int64_t newStart = clampTo<int64_t>(startMs.value_or(oldStart), 0, kLatestStartMs);

  ReelComposition next = current;
  if (const auto segment = linkedSegmentOf(controller, itemId)) {
    const int64_t shift = allowedSegmentShift(controller, *segment, newStart - oldStart);
    // With no room for the segment, a change of track alone still goes through.
    if (shift == 0 && target == itemTrackId(*item)) return false;
    next = shiftSegment(controller, next, *segment, shift);
    // The sound moves by the shift the segment was granted, not the one wished for, so the two
    // stay aligned.
    next = withItemMoved(next, *item, target, oldStart + shift);
  } else {
    next = withItemMoved(next, *item, target, newStart);
    if (newStart != oldStart) {
      const int64_t delta = newStart - oldStart;
      // The same delta for both edges moves linked clips without changing their length.
      next = withLinkedClipsRetimed(controller, next, itemId, delta, delta);
    }
  }
  controller.commit(std::move(next), key);
  return true;
}

}  // namespace tandrel
