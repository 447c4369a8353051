#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <vector>

namespace tandrel {

class LibraryImageTile;
class LibraryPanel;
class PictureCache;
class StickerLibrary;
class TileGrid;

// The library's sticker tab: the user's own stickers (a title with the
// import button, then the hint while there are none, else a grid of five
// columns, newest first, each tile with a close button that deletes the
// sticker), the built-in emoji (a title and a grid of 62) and a closing
// note. A tap adds the sticker at the playhead on a sticker track; a
// built-in one always as the installed copy, never the asset. Pictures are
// decoded off the main loop and drawn once ready.
class StickerPanel : public Gtk::ScrolledWindow {
 public:
  StickerPanel(LibraryPanel& panel, std::shared_ptr<StickerLibrary> stickers);
  ~StickerPanel() override;

  // Lists the imported stickers again and shows them.
  void rebuildImported();

  Gtk::Button& importButton() { return *import_; }
  // Null while there are imported stickers.
  Gtk::Label* emptyHint() const { return hint_; }
  // The imported tiles, newest first, and the built-in ones in order.
  const std::vector<LibraryImageTile*>& importedTiles() const { return imported_; }
  const std::vector<LibraryImageTile*>& builtInTiles() const { return builtIn_; }
  PictureCache& pictures() { return *pictures_; }

 private:
  void addSticker(const std::string& path);
  void deleteSticker(const std::string& path);
  void redrawTiles();

  LibraryPanel& panel_;
  std::shared_ptr<StickerLibrary> stickers_;
  std::shared_ptr<PictureCache> pictures_;
  Gtk::Box* content_;
  Gtk::Box* importedSlot_;
  Gtk::Button* import_;
  Gtk::Label* hint_ = nullptr;
  std::vector<LibraryImageTile*> imported_;
  std::vector<LibraryImageTile*> builtIn_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
