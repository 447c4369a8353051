/*
 * Reads and changes the controller's selection, which is held as one optional primary item plus a
 * list of further items. The queries treat both parts as one selection, while a change works out a
 * new state and hands it back through select or setSelection. Selecting everything is built on
 * toggling, so groups and links follow the same path there. The lock queries look at the
 * composition and leave the selection alone.
 */
#include "timeline/ops/selection.h"

#include <algorithm>

#include "timeline/ops/tracks.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

bool contains(const std::vector<SelectedItem>& items, const SelectedItem& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// The first item on the track covering the time.
std::optional<SelectedItem> itemOnTrackAt(const ReelComposition& composition,
                                          const std::string& trackId, int64_t timeMs) {
  // The end is exclusive: with clips at 1000-2000 and 2000-3000, time 2000 hits the second. Where
  // items overlap, the order of itemsOnTrack decides, so a video wins over an image.
  for (const ItemRef& item : itemsOnTrack(composition, trackId)) {
    const auto [start, end] = timelineItemSpan(item);
    if (start <= timeMs && timeMs < end) return SelectedItem{selectionKindOf(item), idOf(item)};
  }
  return std::nullopt;
}

}  // namespace

bool isTrackLocked(const TimelineController& controller, const std::string& trackId) {
  const auto track = controller.composition().trackById(trackId);
  return track && track->locked;
}

bool isMainTrackLocked(const TimelineController& controller) {
  return controller.composition().mainTrack.locked;
}

std::vector<SelectedItem> selectedItems(const TimelineController& controller) {
  std::vector<SelectedItem> items;
  if (controller.primarySelection()) items.push_back(*controller.primarySelection());
  items.insert(items.end(), controller.selectionSet().begin(), controller.selectionSet().end());
  return items;
}

bool isSelected(const TimelineController& controller, const SelectedItem& item) {
  return controller.primarySelection() == item || contains(controller.selectionSet(), item);
}

std::optional<std::vector<std::string>> selectedSegmentsInOrder(
    const TimelineController& controller) {
  std::vector<std::string> wanted;
  for (const SelectedItem& item : selectedItems(controller)) {
    if (item.kind != SelectionKind::segment || !item.id) continue;
    // An id can stand both as primary and in the set. Counted twice, it would make the size
    // comparison below fail, as the sequence yields it once.
    if (std::find(wanted.begin(), wanted.end(), *item.id) == wanted.end()) {
      wanted.push_back(*item.id);
    }
  }
  if (wanted.size() < 2) return std::nullopt;
  const auto ordered = orderedSegments(controller.reel().segments.toVector());
  std::vector<std::size_t> positions;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (std::find(wanted.begin(), wanted.end(), ordered[i].id) == wanted.end()) continue;
    positions.push_back(i);
    ids.push_back(ordered[i].id);
  }
  // A size mismatch means a selected id is no longer in the sequence. Positions 2, 3, 4 form a
  // run, since 4 - 2 + 1 is 3; positions 2 and 4 span 3 places but count 2, so they do not.
  // front() and back() are reached with two or more positions, thanks to the early return above.
  if (ids.size() != wanted.size() || positions.back() - positions.front() + 1 != positions.size()) {
    return std::nullopt;
  }
  const SegmentType type = ordered[positions.front()].type;
  for (std::size_t position : positions) {
    if (ordered[position].type != type) return std::nullopt;
  }
  return ids;
}

void toggleSelection(TimelineController& controller, const SelectedItem& item) {
  std::vector<SelectedItem> together{item};
  for (auto& other : controller.selectionWithGroup(item)) together.push_back(std::move(other));
  std::optional<SelectedItem> primary = controller.primarySelection();
  std::vector<SelectedItem> others = controller.selectionSet();
  // The clicked item alone decides the direction for its whole group: if a partner is selected but
  // the item is not, the missing ones are added and the partner stays.
  if (isSelected(controller, item)) {
    std::erase_if(others, [&](const SelectedItem& s) { return contains(together, s); });
    if (primary && contains(together, *primary)) {
      primary.reset();
      // The first remaining item moves up to primary and leaves the list, so it is not held twice.
      // With A primary and B, C in the list, removing A gives B primary and C in the list.
      if (!others.empty()) {
        primary = others.front();
        others.erase(others.begin());
      }
    }
  } else {
    if (!primary) primary = item;
    for (const SelectedItem& s : together) {
      if (s != *primary && !contains(others, s)) others.push_back(s);
    }
  }
  controller.setSelection(std::move(primary), std::move(others));
}

void selectAll(TimelineController& controller) {
  std::vector<SelectedItem> all;
  const ReelComposition& composition = controller.composition();
  for (const ReelSegment& segment : controller.reel().segments) {
    all.push_back({SelectionKind::segment, segment.id});
  }
  for (const ItemRef& item : allItems(composition)) {
    all.push_back({selectionKindOf(item), idOf(item)});
  }
  if (all.empty()) return;
  controller.select(all.front());
  for (std::size_t i = 1; i < all.size(); ++i) {
    // Toggling a clip also brings in its partners. Without this test a linked partner already
    // added that way would be toggled again on its own turn, and both would drop out.
    if (!isSelected(controller, all[i])) toggleSelection(controller, all[i]);
  }
}

bool selectItemAt(TimelineController& controller, int64_t timeMs) {
  const ReelComposition& composition = controller.composition();
  const auto& primary = controller.primarySelection();
  if (primary && primary->id) {
    if (auto selected = findItemById(composition, *primary->id)) {
      const std::string& selectedId = idOf(*selected);
      const auto& tracks = composition.tracks;
      // The track is found through the items lying on it; when no listed track holds the selected
      // item, the search goes on with the main sequence.
      const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) {
        const auto items = itemsOnTrack(composition, t.id);
        return std::any_of(items.begin(), items.end(),
                           [&](const ItemRef& i) { return idOf(i) == selectedId; });
      });
      if (track != tracks.end()) {
        if (auto hit = itemOnTrackAt(composition, track->id, timeMs)) {
          controller.select(std::move(hit));
          return true;
        }
      }
    }
  }
  const TimelineLayout& layout = controller.layout();
  if (!layout.placements.empty() && !layout.isUncoveredAt(timeMs) && timeMs < layout.mainEnd()) {
    // An index below 0 is raised to 0, which is valid because placements is not empty here.
    const int index = std::max(0, layout.lastStartingAtOrBefore(timeMs));
    controller.select(SelectedItem{SelectionKind::segment, layout.placements[index].segment.id});
    return true;
  }
  for (const Track& track : composition.tracks) {
    if (auto hit = itemOnTrackAt(composition, track.id, timeMs)) {
      controller.select(std::move(hit));
      return true;
    }
  }
  return false;
}

}  // namespace tandrel
