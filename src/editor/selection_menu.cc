// The rows of the selection's context menu and the checks behind them.
#include <algorithm>
#include <utility>

#include "core/app_failure.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/reveal_in_file_manager.h"
#include "core/uuid.h"
#include "editor/editor_screen_state.h"
#include "l10n/current_texts.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/compound_clips.h"
#include "timeline/ops/deletion.h"
#include "timeline/ops/detach_audio.h"
#include "timeline/ops/groups.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// Known media that can play: an image once its thumbnail is made, other
// media once their duration is known.
bool isReadyMedia(const MediaAssets& assets, const std::string& assetId) {
  const auto it = assets.find(assetId);
  if (it == assets.end()) return false;
  const MediaAsset& asset = it->second;
  return isImage(asset) ? asset.thumbnailPath.has_value() : asset.durationMs > 0;
}

// The disabled flag of a video, image, text or audio item.
bool itemDisabled(const ItemRef& item) {
  // The check is made at compile time for each item type: one without a `disabled` member reads as
  // enabled instead of failing to compile.
  return std::visit(
      [](const auto* it) {
        if constexpr (requires { it->disabled; }) {
          return it->disabled;
        } else {
          return false;
        }
      },
      item);
}

}  // namespace

// Gives a copy of the segment, so the result does not depend on the reel staying unchanged. A
// segment whose media is not ready gives nothing, just like an unknown id.
std::optional<ReelSegment> EditorScreenState::findPlayableSegment(
    const std::optional<SelectedItem>& item) const {
  if (!controller_ || !item || item->kind != SelectionKind::segment || !item->id) {
    return std::nullopt;
  }
  for (const ReelSegment& segment : controller_->reel().segments) {
    if (segment.id != *item->id) continue;
    if (!isReadyMedia(assetsById(), segment.assetId)) return std::nullopt;
    return segment;
  }
  return std::nullopt;
}

std::optional<VideoClip> EditorScreenState::findPlayableVideoLayer(
    const std::string& clipId) const {
  if (!controller_) return std::nullopt;
  const ReelComposition& composition = controller_->composition();
  for (const VideoClip& clip : composition.videos) {
    if (clip.id != clipId) continue;
    const auto track = composition.trackById(clip.trackId);
    // A clip on a hidden track, without an asset or with media not ready gives nothing. A track
    // that is not found does not count as hidden.
    if ((track && track->hidden) || !clip.assetId || !isReadyMedia(assetsById(), *clip.assetId)) {
      return std::nullopt;
    }
    return clip;
  }
  return std::nullopt;
}

std::vector<MenuRow> EditorScreenState::selectionMenuRows(bool mac) {
  if (!controller_ || closed_) return {};
  const std::optional<SelectedItem> primary = controller_->primarySelection();
  if (!primary) return {};
  return selectionMenuRowsOf(*primary, mac);
}

// Gives the same rows in the same order as the real menu, stripped of actions and tooltips, so
// that every row is disabled. Names, labels, hints and dividers stay.
std::vector<MenuRow> EditorScreenState::selectionMenuLayout(bool mac) {
  if (!controller_ || closed_) return {};
  // A text without an id is no item: every row reads as for nothing in
  // particular.
  std::vector<MenuRow> rows = selectionMenuRowsOf({SelectionKind::text, std::nullopt}, mac);
  for (MenuRow& row : rows) {
    row.action = {};
    row.tooltip.clear();
  }
  return rows;
}

// Builds the rows top to bottom, working out from the current state which are enabled. The order
// is tied to selectionMenuHints: each row takes the hint at its own index, dividers counted, so a
// row added, moved or removed here needs the same change there and in kSelectionMenuRows. Callers
// make sure that controller_ is set.
std::vector<MenuRow> EditorScreenState::selectionMenuRowsOf(const SelectedItem& primary, bool mac) {
  std::vector<MenuRow> rows;
  TimelineController& c = *controller_;
  const ReelComposition& composition = c.composition();
  const std::vector<std::string> ids = selectedItemIds();
  // Points into the current composition, so it serves only while the rows are built; the actions
  // capture ids instead.
  const std::optional<ItemRef> item =
      primary.id ? findItemById(composition, *primary.id) : std::nullopt;
  const bool visual = item && (std::holds_alternative<const VideoClip*>(*item) ||
                               std::holds_alternative<const ImageOverlay*>(*item));
  const bool isSegment = primary.kind == SelectionKind::segment;
  const bool attributesAllowed = isSegment || visual;
  const bool disabled = item && itemDisabled(*item);
  const std::optional<std::string> path = sourcePathOfSelection();
  // One grouped item in the selection is enough to enable ungrouping.
  const bool grouped = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
    return groupContaining(composition, id) != nullptr;
  });
  const auto assetPath = [this](const std::string& assetId) { return assetPathFor(assetId); };

  const auto& texts = currentTexts();
  const auto hints = selectionMenuHints(mac);
  // Rows run on a later main-loop turn: each reads the state again then.
  auto when = [this](bool enabled, std::function<void()> action) -> std::function<void()> {
    // An empty function is what marks a row as disabled.
    if (!enabled) return {};
    return [this, action = std::move(action)] {
      if (!closed_ && controller_) action();
    };
  };
  // A row that runs another feature's action: disabled with a word of why
  // while that feature is missing.
  auto outside = [&](MenuRow row, bool enabled, bool available, std::function<void()> action) {
    // Tested before `enabled`, so a missing feature is explained even when the selection would not
    // allow the action anyway.
    if (!available) {
      row.tooltip = texts.featureNotAvailableYet();
    } else {
      row.action = when(enabled, std::move(action));
    }
    return row;
  };
  auto row = [&](const char* name, std::string label, bool enabled, std::function<void()> action) {
    // The hint is read before the push, while rows.size() is still the index this row will get.
    // With copy, cut and paste in place the size is 3, which gives duplicate the fourth hint.
    MenuRow r{name, std::move(label), hints[rows.size()], when(enabled, std::move(action)), {}};
    rows.push_back(std::move(r));
  };
  auto divider = [&] { rows.push_back(MenuRow{.name = "divider", .divider = true}); };

  row("copy", texts.copy(), !ids.empty(), [this] { copySelection(); });
  row("cut", texts.cut(), !ids.empty(), [this] { cutSelection(); });
  row("paste", texts.paste(), !clipboardItems_.empty(), [this] { pasteClipboard(); });
  row("duplicate", texts.duplicate(), !ids.empty(), [this] { duplicateSelection(); });
  row("delete", texts.deleteAction(), true, [this] { deleteSelected(*controller_); });
  divider();
  // Enabled whatever is selected, as splitAtPlayhead itself shows a message when it cannot cut.
  row("split", texts.splitAtPlayhead(), true, [this] { splitAtPlayhead(); });
  // The size is read while the argument is built, before push_back adds the row, so the index is
  // right here too.
  rows.push_back(outside({"compound", texts.makeCompoundClip(), hints[rows.size()]},
                         selectedSegmentsInOrder(c).has_value(), bool(ui_.mergeSegmentsIntoSource),
                         [this] { ui_.mergeSegmentsIntoSource(); }));
  // Compounds are looked up by the id of the segment that stands for them.
  const bool compound =
      isSegment && primary.id && composition.compoundClips.find(*primary.id) != nullptr;
  row("breakApart", texts.breakApartCompound(), compound,
      [this, id = primary.id.value_or("")] { expandCompoundClip(*controller_, id); });
  // Counts overlay items only, as selectedItemIds leaves out segments and caption lines: one
  // segment and one text are not enough.
  row("group", texts.group(), ids.size() >= 2, [this] { groupSelected(*controller_); });
  row("ungroup", texts.ungroup(), grouped, [this] { ungroupSelected(*controller_); });
  row("copyAttributes", texts.copyAttributes(), attributesAllowed, [this] { copyAttributes(); });
  row("pasteAttributes", texts.pasteAttributes(), attributesAllowed && copiedSettings_.has_value(),
      [this] { pasteAttributes(); });
  divider();

  const std::string id = primary.id.value_or("");
  row("detachAudio", texts.detachAudio(), primary.id && canDetachAudio(c, id, assetPath),
      [this, id, assetPath] {
        // The detaching can still give nothing when the row is chosen; the selection then stays as
        // it is.
        if (auto made = detachAudio(*controller_, id, assetPath, [] { return newUuidV4(); })) {
          controller_->select(*made);
        }
      });
  const bool playableSegment = findPlayableSegment(primary).has_value();
  // Cropping takes a playable segment or a playable video layer, while auto zoom below takes
  // segments only. A video on a hidden track therefore has both rows disabled.
  const bool croppable = playableSegment || (primary.kind == SelectionKind::video && primary.id &&
                                             findPlayableVideoLayer(id).has_value());
  rows.push_back(outside({"advanceCrop", texts.advanceCropMenu(), hints[rows.size()]}, croppable,
                         bool(ui_.editSegmentCrop), [this, id] { ui_.editSegmentCrop(id); }));
  rows.push_back(outside({"autoZoom", texts.autoZoomMenu(), hints[rows.size()]}, playableSegment,
                         bool(ui_.runAutoZoom), [this, id] { ui_.runAutoZoom(id); }));
  rows.push_back(outside({"replace", texts.replaceClip(), hints[rows.size()]}, visual,
                         bool(ui_.replaceSelectedMedia), [this] { ui_.replaceSelectedMedia(); }));
  // The label follows the primary item alone, but the action goes to all ids gathered when the
  // menu was built. Copy and cut differ: they read the selection when chosen.
  row("toggleEnabled", disabled ? texts.enableClip() : texts.disableClip(), !ids.empty(),
      [this, ids] { toggleItemsEnabled(*controller_, ids); });
  row("showFile", texts.showFileLocation(), path.has_value(),
      [this, path = path.value_or(""), token = token()] {
        // The path is copied into the background job, which touches nothing of the editor; only
        // the answer below comes back to it.
        runInBackground([path] { revealInFileManager(path); },
                        [this, token](const Result<void>& result) {
                          if (result.ok()) return;
                          logger("Editor").warning("Could not show the file", result.error());
                          // The failure is logged in any case, but the token has to be tested
                          // before closed_ and ui_: they are members of an editor that may be gone
                          // by now.
                          if (token.lock() && !closed_ && ui_.showMessage) {
                            ui_.showMessage(userMessageOf(result.error()), true);
                          }
                        });
      });
  return rows;
}

}  // namespace tandrel
