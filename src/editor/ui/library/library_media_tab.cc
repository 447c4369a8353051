/*
 * Turns the project's media sources into a filtered grid of cards. New sources are stored and go
 * through refresh(), which works out the listing; showAssets() then narrows it to the chosen kind,
 * updates the chips and the empty state, and hands the keys to the grid. A change of the kind
 * filter enters at showAssets(), as the listing itself stays the same. The grid calls back to bind
 * cards by index, and binding requests missing thumbnails, which are decoded in the background and
 * put on the cards in view when they arrive.
 */
#include "editor/ui/library/library_media_tab.h"

#include <gtkmm/scrolledwindow.h>

#include <utility>

#include "controls/ui/accent_button.h"
#include "controls/ui/choice_chips.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "editor/editor_screen_state.h"
#include "editor/library_providers.h"
#include "editor/ui/library/asset_card.h"
#include "editor/ui/library/library_panel.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

// Thumbnails are decoded at most this large on their longer side, whatever
// the card's size.
constexpr int kAssetThumbnailSide = 300;

// No kind means the chip for all media. The count follows the text after a space.
std::string mediaChipLabel(std::optional<MediaKind> kind, int count) {
  const auto& texts = currentTexts();
  std::string label;
  if (!kind) {
    label = texts.libraryFilterAll();
  } else {
    switch (*kind) {
      case MediaKind::video:
        label = texts.libraryFilterVideo();
        break;
      case MediaKind::image:
        label = texts.libraryFilterImage();
        break;
      case MediaKind::audio:
        label = texts.libraryFilterAudio();
        break;
    }
  }
  return label + " " + std::to_string(count);
}

// One list serves both to make the chips and to relabel them, so each new label finds its chip.
const std::vector<std::optional<MediaKind>>& mediaChipKinds() {
  static const std::vector<std::optional<MediaKind>> kinds = {std::nullopt, MediaKind::video,
                                                              MediaKind::image, MediaKind::audio};
  return kinds;
}

}  // namespace

LibraryMediaTab::LibraryMediaTab(LibraryPanel& panel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), panel_(panel) {
  set_name("library-media-tab");
  set_border_width(8);
  const auto& texts = currentTexts();
  import_ = Gtk::make_managed<AccentButton>(texts.importAction(), "add",
                                            [this] { panel_.openImportMenu(); });
  import_->set_name("library-import");
  import_->set_halign(Gtk::ALIGN_START);
  pack_start(*import_, Gtk::PACK_SHRINK);

  auto filter = panel_.container().read(mediaKindFilterProvider);
  std::vector<std::pair<std::optional<MediaKind>, std::string>> choices;
  for (const auto& kind : mediaChipKinds()) choices.emplace_back(kind, mediaChipLabel(kind, 0));
  chips_ = Gtk::make_managed<ChoiceChips<std::optional<MediaKind>>>(
      choices, filter->value(),
      [filter](const std::optional<MediaKind>& kind) { filter->set(kind); });
  chips_->set_name("library-kind-chips");
  chips_->set_max_children_per_line(4);
  chips_->set_min_children_per_line(4);
  auto* chipsRow = Gtk::make_managed<Gtk::ScrolledWindow>();
  chipsRow->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  chipsRow->set_propagate_natural_height(true);
  chipsRow->add(*chips_);
  // The panel calls show_all on a new tab, which would reveal this row even without media. That
  // call now skips the row and its content, so the chips are shown separately.
  chipsRow->set_no_show_all(true);
  chips_->show_all();
  chipsRow_ = chipsRow;
  pack_start(*chipsRow, Gtk::PACK_SHRINK);
  filterSub_ = filter->onChange([this, filter] {
    chips_->select(filter->value());
    showAssets();
  });

  const auto& tabs = panel_.container().read(libraryTabsProvider);
  if (tabs.downloadJobs) {
    jobs_ = tabs.downloadJobs(panel_.container(), panel_.projectId());
    if (jobs_ != nullptr) pack_start(*jobs_, Gtk::PACK_SHRINK);
  }

  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
  grid_ = Gtk::make_managed<VirtualTileGrid>(
      VirtualGridShape{.maxTileWidth = 150, .tileHeight = 100, .heightPerWidth = 1 / 1.2, .gap = 8},
      [this]() -> Gtk::Widget* {
        return Gtk::make_managed<AssetCard>(AssetCard::Actions{
            [this](const LibraryDropItem& item) { panel_.insert(item); },
            [this](const MediaAsset& asset) { panel_.deleteMediaAsset(asset); }});
      },
      [this](Gtk::Widget& tile, std::size_t index) {
        // shown_ is replaced before the grid gets its new keys, so an index from the old keys may
        // lie past its end.
        if (index < shown_.size()) bindCard(static_cast<AssetCard&>(tile), shown_[index]);
      });
  grid_->set_name("library-media-grid");
  grid_->set_no_show_all(true);
  grid_->show();
  body_->pack_start(*grid_, Gtk::PACK_EXPAND_WIDGET);

  // The listener works on the chips, the body and the grid, so it is attached only after they are
  // made.
  assetsSub_ = panel_.container()
                   .read(projectAssetsProvider(panel_.projectId()))
                   ->listen([this](const Result<std::vector<MediaAsset>>& assets) {
                     // After a failed read the last good listing stays on screen.
                     if (!assets.ok()) return;
                     assets_ = assets.value();
                     refresh();
                   });
  // Puts up the empty state while no sources have arrived yet.
  showAssets();
}

// Decodes still under way share this flag and return before touching the destroyed tab.
LibraryMediaTab::~LibraryMediaTab() { *alive_ = false; }

void LibraryMediaTab::setImporting(bool importing) { import_->set_sensitive(!importing); }

AssetCard* LibraryMediaTab::cardOf(const std::string& assetId) const {
  const auto& shown = grid_->shownTiles();
  const auto it = shown.find(assetId);
  // The cast holds because the grid's factory makes only asset cards.
  return it == shown.end() ? nullptr : static_cast<AssetCard*>(it->second);
}

void LibraryMediaTab::refresh() {
  if (!assets_) return;
  auto listed = listedLibraryAssets(*assets_, mediaRemovalsUnused(panel_.controller()));
  // The panel calls this on every controller change, so an unchanged listing with cards on screen
  // is left alone.
  if (listed == listed_ && !shown_.empty()) return;
  listed_ = std::move(listed);
  showAssets();
}

void LibraryMediaTab::showAssets() {
  // Counted before the kind filter: with two videos and one image, the video chip still says 2
  // while only images are shown.
  const auto counts = mediaKindCounts(listed_);
  for (const auto& kind : mediaChipKinds())
    chips_->setLabel(kind, mediaChipLabel(kind, counts.of(kind)));
  chipsRow_->set_visible(!listed_.empty());
  shown_ = filterByKind(listed_, panel_.container().read(mediaKindFilterProvider)->value());
  // Two videos under the image filter give "group", no sources at all give "none", and anything to
  // show gives an empty string.
  std::string state = shown_.empty() ? (listed_.empty() ? "none" : "group") : "";
  if (state != emptyState_) {
    emptyState_ = state;
    if (emptyView_ != nullptr) {
      body_->remove(*emptyView_);
      delete emptyView_;
      emptyView_ = nullptr;
    }
    if (!state.empty()) {
      const auto& texts = currentTexts();
      emptyView_ = state == "group" ? new EmptyStateView("perm_media_outlined",
                                                         texts.libraryNoMediaInGroup(), "")
                                    : new EmptyStateView("perm_media_outlined", texts.noMediaYet(),
                                                         texts.mediaEmptyDropHint());
      emptyView_->set_name(state == "group" ? "library-media-empty-group" : "library-media-empty");
      body_->pack_start(*emptyView_, Gtk::PACK_EXPAND_WIDGET);
      emptyView_->show_all();
    }
    grid_->set_visible(state.empty());
  }
  std::vector<std::string> keys;
  keys.reserve(shown_.size());
  // The keys must keep the order of shown_, since the grid's index is used to look up the asset
  // there.
  for (const MediaAsset& asset : shown_) keys.push_back(asset.id);
  grid_->setKeys(std::move(keys));
}

void LibraryMediaTab::bindCard(AssetCard& card, const MediaAsset& asset) {
  card.show(asset, assetDropItemFor(asset));
  if (!asset.thumbnailPath) return;
  const auto it = thumbnails_.find(*asset.thumbnailPath);
  if (it != thumbnails_.end()) {
    if (!card.showsThumbnail()) card.setThumbnail(it->second);
  } else {
    // The card keeps going without a picture for now; the finished decode looks for cards with
    // this path.
    requestThumbnail(*asset.thumbnailPath);
  }
}

void LibraryMediaTab::requestThumbnail(const std::string& path) {
  // Cards that share a file share one decode, and a file that failed is not tried again until it
  // is forgotten.
  if (thumbnailsPending_.count(path) != 0 || thumbnailsFailed_.count(path) != 0) return;
  thumbnailsPending_.insert(path);
  // Decoded with gdk-pixbuf's own calls on the worker and wrapped for gtkmm
  // on the main loop.
  using Decoded = std::shared_ptr<GdkPixbuf>;
  // The worker gets only a copy of the path; the tab's maps and widgets are touched in the second
  // callback alone.
  runInBackground(
      [path] {
        GError* error = nullptr;
        // The aspect ratio is kept: a 1200×600 file becomes 300×150. On failure the result is
        // null, which the callback below treats as unreadable.
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), kAssetThumbnailSide,
                                                              kAssetThumbnailSide, TRUE, &error);
        if (error != nullptr) g_error_free(error);
        // A shared pointer runs its custom deleter for a null pointer too, hence the check.
        return Decoded(pixbuf, [](GdkPixbuf* p) {
          if (p != nullptr) g_object_unref(p);
        });
      },
      [this, alive = alive_, path](const Result<Decoded>& decoded) {
        // Forgotten meanwhile: the file it read may be gone or replaced.
        if (!*alive || thumbnailsPending_.erase(path) == 0) return;
        if (!decoded.ok() || !decoded.value()) {
          // Unreadable: the cards keep their kind's icon.
          thumbnailsFailed_.insert(path);
          return;
        }
        // The wrapper takes over one reference and the shared pointer later drops its own, so an
        // extra one is added here.
        const Glib::RefPtr<Gdk::Pixbuf> pixbuf =
            Glib::wrap(GDK_PIXBUF(g_object_ref(decoded.value().get())));
        // Stored first, so that cards scrolled into view later find it in bindCard; the loop
        // serves only those in view now.
        thumbnails_[path] = pixbuf;
        for (const auto& [id, tile] : grid_->shownTiles()) {
          auto* card = static_cast<AssetCard*>(tile);
          if (card->asset().thumbnailPath == path) card->setThumbnail(pixbuf);
        }
      });
}

void LibraryMediaTab::forgetThumbnail(const std::string& path) {
  thumbnails_.erase(path);
  // If the path is not requested again meanwhile, a decode under way finds no pending entry when
  // it ends and drops its result.
  thumbnailsPending_.erase(path);
  thumbnailsFailed_.erase(path);
}

}  // namespace tandrel
