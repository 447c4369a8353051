/*
 * Changes single fields of overlay items and finds the items that use a media asset. Each edit
 * copies an item, alters the copy and puts it in place of the original by id, after which the new
 * composition is committed. Item references point into the composition they were found in, so
 * lookups and edits come before the commit.
 */
#include "timeline/ops/item_updates.h"

#include <algorithm>

#include "timeline/item_lookup.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// Effect clips have no switch and count as enabled.
bool isDisabled(const ItemRef& item) {
  // The check for the field is made at compile time for each item type, so a type that lacks it
  // still compiles and takes the other branch.
  return std::visit(
      [](const auto* found) {
        if constexpr (requires { found->disabled; }) {
          return found->disabled;
        } else {
          return false;
        }
      },
      item);
}

// An item without the switch is written back unchanged.
ReelComposition withDisabled(const ReelComposition& composition, const ItemRef& item,
                             bool disabled) {
  return std::visit(
      [&](const auto* found) {
        auto changed = *found;
        if constexpr (requires { changed.disabled; }) changed.disabled = disabled;
        return replaceItemById(composition, changed);
      },
      item);
}

// The search covers ids collected by earlier calls too, which keeps the list free of repeats
// across item kinds.
template <class Item>
void addIdsWithPath(const SharedList<Item>& items, const std::string& path,
                    std::vector<std::string>& ids) {
  for (const Item& item : items) {
    if (item.path == path && std::find(ids.begin(), ids.end(), item.id) == ids.end()) {
      ids.push_back(item.id);
    }
  }
}

}  // namespace

template <class Item>
void updateItem(TimelineController& controller, const Item& item,
                const std::optional<std::string>& key) {
  controller.commit(replaceItemById(controller.composition(), item), key);
}

template void updateItem(TimelineController&, const VideoClip&, const std::optional<std::string>&);
template void updateItem(TimelineController&, const ImageOverlay&,
                         const std::optional<std::string>&);
template void updateItem(TimelineController&, const TextOverlay&,
                         const std::optional<std::string>&);
template void updateItem(TimelineController&, const AudioClip&, const std::optional<std::string>&);
template void updateItem(TimelineController&, const EffectClip&, const std::optional<std::string>&);

// Updates without a coalescing key. Timing and all other fields stay as they were, whatever the
// length of the new media.
bool replaceItemSource(TimelineController& controller, const std::string& itemId,
                       const std::string& path) {
  const auto item = findItemById(controller.composition(), itemId);
  if (!item) return false;
  if (const auto* video = std::get_if<const VideoClip*>(&*item)) {
    VideoClip changed = **video;
    changed.path = path;
    updateItem(controller, changed);
    return true;
  }
  if (const auto* image = std::get_if<const ImageOverlay*>(&*item)) {
    ImageOverlay changed = **image;
    changed.path = path;
    updateItem(controller, changed);
    return true;
  }
  return false;
}

void toggleItemsEnabled(TimelineController& controller, const std::vector<std::string>& itemIds) {
  const ReelComposition& current = controller.composition();
  std::vector<ItemRef> found;
  for (const std::string& id : itemIds) {
    if (auto item = findItemById(current, id)) found.push_back(*item);
  }
  // Needed before the test below, since all_of is true for an empty list and an empty change would
  // be committed.
  if (found.empty()) return;
  // A mixed selection goes off as a whole first: one on and one off become both off, and the next
  // call turns both on.
  const bool disable = !std::all_of(found.begin(), found.end(), isDisabled);
  ReelComposition next = current;
  for (const ItemRef& item : found) next = withDisabled(next, item, disable);
  controller.commit(std::move(next));
}

// Segments are matched by asset id, overlay items by file path. The main track's lock hides only
// segments; locks of overlay tracks are not looked at.
std::vector<std::string> itemIdsUsingAsset(const TimelineController& controller,
                                           const std::string& assetId, const std::string& path) {
  std::vector<std::string> ids;
  if (!controller.composition().mainTrack.locked) {
    for (const ReelSegment& segment : controller.reel().segments) {
      if (segment.assetId == assetId) ids.push_back(segment.id);
    }
  }
  const ReelComposition& composition = controller.composition();
  addIdsWithPath(composition.images, path, ids);
  addIdsWithPath(composition.videos, path, ids);
  addIdsWithPath(composition.audioClips, path, ids);
  return ids;
}

}  // namespace tandrel
