/*
 * Swaps the file behind the selected video clip or image. One lookup serves both the availability
 * check and the action, so the two agree on what can be replaced. The action looks the item up
 * before the chooser opens and afterwards refers to it by its id alone.
 */
#include "editor/media_replacement.h"

#include <variant>

#include "captions/sticker_library.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/item_updates.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// The selected item when it is a video clip or an image.
std::optional<ItemRef> replaceableSelection(const TimelineController& controller) {
  const auto& selection = controller.primarySelection();
  if (!selection || !selection->id) return std::nullopt;
  const auto item = findItemById(controller.composition(), *selection->id);
  if (!item || !(std::holds_alternative<const VideoClip*>(*item) ||
                 std::holds_alternative<const ImageOverlay*>(*item))) {
    return std::nullopt;
  }
  return item;
}

}  // namespace

std::vector<FileTypeGroup> replacementFileGroups(bool videoClip) {
  if (videoClip) return {{"Video", {"mp4", "mov", "mkv", "webm", "m4v"}}};
  return {{currentTexts().image(), imageFileExtensions()}};
}

bool canReplaceSelectedMedia(const TimelineController& controller) {
  return replaceableSelection(controller).has_value();
}

void replaceSelectedMedia(TimelineController& controller, const PickOneFile& pick) {
  const auto item = replaceableSelection(controller);
  if (!item || !pick) return;
  // Copied before the chooser runs the main loop: the item is a pointer into the composition, and
  // an edit made meanwhile could leave it dangling.
  const std::string id = idOf(*item);
  const auto path = pick(replacementFileGroups(std::holds_alternative<const VideoClip*>(*item)));
  if (!path) return;
  replaceItemSource(controller, id, *path);
}

}  // namespace tandrel
