/*
 * Deletes segments, overlay items and caption lines, and closes the space they leave when asked
 * to. deleteItems spreads a set of ids over the reel, the item lists and the caption track, while
 * deletePrimary handles a single selection by its kind. Both change copies of the reel and the
 * composition, commit them as one snapshot and then clear the selection. The helpers that work out
 * old positions read the controller's state, so they have to run before that commit.
 */
#include "timeline/ops/deletion.h"

#include <algorithm>
#include <map>
#include <vector>

#include "timeline/model_helpers.h"
#include "timeline/ops/selection.h"
#include "timeline/ops/tracks.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

template <class Item>
SharedList<Item> without(const SharedList<Item>& items, const std::set<std::string>& ids) {
  // Hands back the list it was given when no id matches, instead of building an equal one.
  if (std::none_of(items.begin(), items.end(),
                   [&](const Item& item) { return ids.contains(item.id); })) {
    return items;
  }
  std::vector<Item> kept;
  for (const Item& item : items) {
    if (!ids.contains(item.id)) kept.push_back(item);
  }
  return SharedList<Item>(std::move(kept));
}

// Tries the ids on each item list, so the caller need not know what kind of item an id names.
// Segments and caption lines are not touched here.
ReelComposition withoutItems(ReelComposition composition, const std::set<std::string>& ids) {
  composition.texts = without(composition.texts, ids);
  composition.images = without(composition.images, ids);
  composition.videos = without(composition.videos, ids);
  composition.audioClips = without(composition.audioClips, ids);
  composition.effects = without(composition.effects, ids);
  return composition;
}

// Later items on the tracks of the deleted items move up by the lengths of
// the deleted spans that end at or before them. Locked tracks stay.
ReelComposition rippleItems(const TimelineController& controller, ReelComposition composition,
                            const std::set<std::string>& ids) {
  std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> spansByTrack;
  for (const std::string& id : ids) {
    const auto item = findItemById(controller.composition(), id);
    // An id that names no item adds no span, so a deleted segment moves nothing on the item
    // tracks.
    if (!item || isTrackLocked(controller, itemTrackId(*item))) continue;
    spansByTrack[itemTrackId(*item)].push_back(timelineItemSpan(*item));
  }
  // Starts are read from the state before the deletion, so moving one item does not alter the sums
  // for the next.
  const ReelComposition& before = controller.composition();
  for (const auto& [trackId, spans] : spansByTrack) {
    for (const ItemRef& item : itemsOnTrack(before, trackId)) {
      if (ids.contains(idOf(item))) continue;
      const int64_t start = itemStart(item);
      int64_t removed = 0;
      for (const auto& [s, e] : spans) {
        // With spans 1000 .. 2000 and 3000 .. 3500 deleted, an item at 4000 moves up by 1500 to
        // 2500, and one at 2500 by 1000 to 1500. A span that ends after the item's start counts
        // for nothing, even if it overlaps the item.
        if (e <= start) removed += e - s;
      }
      if (removed <= 0) continue;
      std::visit(
          [&](const auto* i) {
            // The pointer i leads into the old composition, which stays whole while the copy is
            // replaced again and again.
            composition = replaceItemById(composition, moveItemTo(*i, i->trackId, start - removed));
          },
          item);
    }
  }
  return composition;
}

// The gaps once the segments `deleted` have left: later segments keep their
// times unless the magnet is on or the deletion ripples.
SharedMap<std::string, int64_t> gapsAfterDeleting(const TimelineController& controller,
                                                  const Reel& next,
                                                  const ReelComposition& composition,
                                                  const std::set<std::string>& deleted,
                                                  bool ripple) {
  if (!controller.mainMagnet() && !ripple) {
    // The layout still describes the reel before the deletion, so these are the start times the
    // remaining segments had and should keep.
    return gapsForStartTimes(next, composition, controller.layout().startTimesById());
  }
  // Only the entries of the deleted segments go. The others keep their gaps, so whatever follows
  // moves up.
  auto gaps = composition.gaps.toMap();
  for (const std::string& id : deleted) gaps.erase(id);
  return gaps;
}

Reel reelWithout(const Reel& reel, const std::set<std::string>& ids) {
  std::vector<ReelSegment> kept;
  for (const ReelSegment& segment : reel.segments) {
    if (!ids.contains(segment.id)) kept.push_back(segment);
  }
  return reel.withSegments(std::move(kept));
}

CaptionTrack switchedOff(CaptionTrack track) {
  track.enabled = false;
  return track;
}

// The caption track as a whole is selected without an id, so it needs a flag beside the ids.
struct SelectionIds {
  std::set<std::string> ids;
  bool captionTrack = false;  // the caption track as a whole is selected
};

SelectionIds idsOfSelection(const TimelineController& controller) {
  SelectionIds result;
  for (const SelectedItem& item : selectedItems(controller)) {
    if (item.id) {
      result.ids.insert(*item.id);
    } else if (item.kind == SelectionKind::captions) {
      result.captionTrack = true;
    }
  }
  return result;
}

void commitAndDeselect(TimelineController& controller, EditorSnapshot next) {
  controller.commitSnapshot(std::move(next));
  // Comes after the commit, as the old selection may name things that are now gone.
  controller.select(std::nullopt);
}

}  // namespace

void deleteItems(TimelineController& controller, const std::set<std::string>& ids, bool captionsOff,
                 bool ripple) {
  // Stays empty when the main track is locked, which leaves both the segments and the gaps as they
  // are.
  std::set<std::string> segmentIds;
  if (!isMainTrackLocked(controller)) {
    for (const ReelSegment& segment : controller.reel().segments) {
      if (ids.contains(segment.id)) segmentIds.insert(segment.id);
    }
  }
  Reel reel = reelWithout(controller.reel(), segmentIds);
  ReelComposition next = controller.composition();
  if (ripple) next = rippleItems(controller, std::move(next), ids);
  // Skipped when no segment goes, so deleting only items never recalculates the gaps.
  if (!segmentIds.empty())
    next.gaps = gapsAfterDeleting(controller, reel, next, segmentIds, ripple);
  next = withoutItems(std::move(next), ids);
  // Switching off wins over removing lines: caption line ids in the set are then ignored and the
  // lines stay.
  if (captionsOff) {
    next.captions = switchedOff(next.captions);
  } else if (auto captions = captionsWithoutLines(next.captions, ids)) {
    next.captions = std::move(*captions);
  }
  commitAndDeselect(controller, EditorSnapshot{std::move(reel), std::move(next)});
}

void deletePrimary(TimelineController& controller) {
  const auto primary = controller.primarySelection();
  if (!primary) return;
  ReelComposition next = controller.composition();
  Reel reel = controller.reel();
  if (!primary->id) {
    // Without an id only the caption track can be meant; other kinds end here with no commit and
    // with the selection kept.
    if (primary->kind != SelectionKind::captions) return;
    next.captions = switchedOff(next.captions);
  } else if (primary->kind == SelectionKind::segment) {
    if (isMainTrackLocked(controller)) return;
    const std::set<std::string> ids{*primary->id};
    reel = reelWithout(reel, ids);
    // Without ripple, the main magnet alone decides whether later segments close up.
    next.gaps = gapsAfterDeleting(controller, reel, next, ids, false);
    auto settings = next.settingsBySegment.toMap();
    settings.erase(*primary->id);
    next.settingsBySegment = std::move(settings);
  } else if (primary->kind == SelectionKind::captions) {
    if (auto captions = captionsWithoutLines(next.captions, {*primary->id})) {
      next.captions = std::move(*captions);
    }
  } else {
    // Only the list of the selected kind loses the id.
    const std::set<std::string> ids{*primary->id};
    switch (primary->kind) {
      case SelectionKind::text:
        next.texts = without(next.texts, ids);
        break;
      case SelectionKind::image:
        next.images = without(next.images, ids);
        break;
      case SelectionKind::audio:
        next.audioClips = without(next.audioClips, ids);
        break;
      case SelectionKind::video:
        next.videos = without(next.videos, ids);
        break;
      // Segments and captions were handled above, so the kind left over is an effect.
      default:
        next.effects = without(next.effects, ids);
        break;
    }
  }
  commitAndDeselect(controller, EditorSnapshot{std::move(reel), std::move(next)});
}

void deleteSelected(TimelineController& controller) {
  if (controller.selectionSet().empty()) {
    deletePrimary(controller);
    return;
  }
  const SelectionIds selection = idsOfSelection(controller);
  // Ripple keeps its default of false here, so later items stay where they are.
  deleteItems(controller, selection.ids, selection.captionTrack);
}

void rippleDeleteSelected(TimelineController& controller) {
  if (!controller.primarySelection() && controller.selectionSet().empty()) return;
  // There is no separate route for a lone primary selection here, unlike in deleteSelected,
  // because deletePrimary cannot ripple items.
  const SelectionIds selection = idsOfSelection(controller);
  deleteItems(controller, selection.ids, selection.captionTrack, true);
}

}  // namespace tandrel
