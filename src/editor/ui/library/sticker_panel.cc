/*
 * Shows the imported stickers above the built-in emoji and inserts the tapped one through the
 * library panel. Both grids share one picture cache, whose change callback redraws their tiles.
 * The emoji are built once in the constructor, while the imported stickers sit in a slot that
 * rebuildImported() empties and refills after an import or a deletion. Callbacks that may run late
 * hold a weak pointer to life_, which expires with the panel.
 */
#include "editor/ui/library/sticker_panel.h"

#include <gtkmm/viewport.h>

#include <utility>

#include "captions/sticker_library.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/panel_tiles.h"
#include "controls/ui/text_style.h"
#include "controls/ui/tile_grid.h"
#include "controls/ui/weak_widget.h"
#include "editor/ui/library/library_image_tile.h"
#include "editor/ui/library/library_panel.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/picture_cache.h"
#include "preview/ui/picture_file_decoder.h"

namespace tandrel {
namespace {

constexpr int kStickerColumns = 5;
constexpr int kStickerSpacing = 4;
// Decoded pictures are kept at most this high: the tiles are small.
constexpr int kStickerPictureSide = 128;
// This is 32 MiB. A picture of 128 by 128 pixels at four bytes each takes 64 KiB, so 512 of that
// size would fit.
constexpr std::size_t kStickerPictureBytes = std::size_t(32) << 20;

Gtk::Label* stickerSmallPrint(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  styleLabel(*label, {.size = 12, .color = kSecondaryColor});
  return label;
}

}  // namespace

StickerPanel::StickerPanel(LibraryPanel& panel, std::shared_ptr<StickerLibrary> stickers)
    : panel_(panel),
      stickers_(std::move(stickers)),
      pictures_(std::make_shared<PictureCache>(
          [](const std::string& path) {
            // The decoder captures nothing from the panel, so a decode still running when the
            // panel goes has no pointer back to it.
            return decodePictureFileFitting(path, kStickerPictureSide);
          },
          kStickerPictureBytes)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  pictures_->setOnChanged([this] { redrawTiles(); });
  const auto& texts = currentTexts();

  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  content_->set_margin_start(8);
  content_->set_margin_end(8);
  content_->set_margin_top(8);
  content_->set_margin_bottom(8);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* title = Gtk::make_managed<GroupTitle>(texts.myStickers());
  title->set_hexpand(true);
  header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  import_ = Gtk::make_managed<Gtk::Button>();
  import_->set_name("sticker-import");
  import_->set_relief(Gtk::RELIEF_NONE);
  import_->set_valign(Gtk::ALIGN_CENTER);
  auto* importRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  importRow->pack_start(*Gtk::make_managed<MaterialIcon>("add_photo_alternate", 18),
                        Gtk::PACK_SHRINK);
  importRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.importAction()), Gtk::PACK_SHRINK);
  import_->add(*importRow);
  import_->signal_clicked().connect([this] {
    // The import may finish after the panel is gone. The callback therefore checks the weak
    // pointer before it touches `this`.
    const std::weak_ptr<bool> alive = life_;
    panel_.importStickerFiles(stickers_, [this, alive] {
      if (!alive.expired()) rebuildImported();
    });
  });
  header->pack_start(*import_, Gtk::PACK_SHRINK);
  content_->pack_start(*header, Gtk::PACK_SHRINK);

  // The slot holds the place between the header and the emoji, so a rebuild can swap its content
  // without reordering the column.
  importedSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  content_->pack_start(*importedSlot_, Gtk::PACK_SHRINK);

  content_->pack_start(*Gtk::make_managed<GroupTitle>(texts.emojiTab()), Gtk::PACK_SHRINK);
  auto* emoji = Gtk::make_managed<TileGrid>(kStickerColumns, kStickerSpacing);
  emoji->set_name("sticker-emoji-grid");
  for (const BuiltInSticker& sticker : builtInStickers()) {
    const std::string installed = (stickers_->twemojiDirectory() / sticker.file).string();
    auto* tile = Gtk::make_managed<LibraryImageTile>(
        pictures_, stickers_->bundledFile(sticker.file).string(), installed,
        std::string(sticker.emoji), [this, installed] { addSticker(installed); });
    emoji->add(*tile);
    builtIn_.push_back(tile);
  }
  content_->pack_start(*emoji, Gtk::PACK_SHRINK);

  auto* note = stickerSmallPrint(texts.emojiCredit());
  note->set_margin_top(8);
  content_->pack_start(*note, Gtk::PACK_SHRINK);

  // The first fill needs importedSlot_ and the picture cache, so both are made before it.
  rebuildImported();
  add(*content_);
  show_all();
}

// The tiles were given the cache too, so it may outlive this destructor. Its callback holds a
// plain `this` and must be cleared here, or a late change would call into a destroyed panel.
StickerPanel::~StickerPanel() { pictures_->setOnChanged({}); }

void StickerPanel::rebuildImported() {
  // get_children() returns a separate list, so removing while looping is fine. Removal may drop
  // the last reference to a widget, so the pointers kept in imported_ and hint_ are reset straight
  // after.
  for (Gtk::Widget* child : importedSlot_->get_children()) importedSlot_->remove(*child);
  imported_.clear();
  hint_ = nullptr;
  // The library is asked again on each rebuild, so the tiles follow its order and nothing is
  // patched in place.
  const auto paths = stickers_->listImported();
  if (paths.empty()) {
    hint_ = stickerSmallPrint(currentTexts().importStickersHint());
    hint_->set_name("sticker-import-hint");
    hint_->set_margin_bottom(4);
    importedSlot_->pack_start(*hint_, Gtk::PACK_SHRINK);
  } else {
    auto* grid = Gtk::make_managed<TileGrid>(kStickerColumns, kStickerSpacing);
    grid->set_name("sticker-imported-grid");
    for (const auto& path : paths) {
      const std::string file = path.string();
      // The second callback, for deletion, is given to imported tiles alone; the built-in ones are
      // made without it. Each lambda keeps its own copy of the path.
      auto* tile = Gtk::make_managed<LibraryImageTile>(
          pictures_, file, file, path.filename().string(), [this, file] { addSticker(file); },
          [this, file] { deleteSticker(file); });
      grid->add(*tile);
      imported_.push_back(tile);
    }
    importedSlot_->pack_start(*grid, Gtk::PACK_SHRINK);
  }
  // New widgets start hidden, and the constructor's show_all() has long run when a later rebuild
  // adds some.
  importedSlot_->show_all();
}

void StickerPanel::addSticker(const std::string& path) {
  panel_.insert(ImageDropItem{path, /*sticker=*/true});
}

void StickerPanel::deleteSticker(const std::string& path) {
  stickers_->deleteImported(path);
  // The tile that asked is removed: rebuild once its handler has returned.
  const std::weak_ptr<bool> alive = life_;
  Glib::signal_idle().connect_once([this, alive] {
    if (!alive.expired()) rebuildImported();
  });
}

// The cache's callback doesn't say which picture changed, so the tiles of both grids are redrawn.
void StickerPanel::redrawTiles() {
  for (LibraryImageTile* tile : imported_) tile->queue_draw();
  for (LibraryImageTile* tile : builtIn_) tile->queue_draw();
}

}  // namespace tandrel
