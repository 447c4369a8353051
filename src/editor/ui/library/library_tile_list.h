#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "timeline/library_drop_item.h"

namespace Gtk {
class GestureMultiPress;
}

namespace tandrel {

class LibraryPanel;
class LibraryTile;
class LibraryTileList;
class LutCard;

// The text, effects, transitions and filters tabs: a scrolling column of
// groups of tiles. Each tile's selected mark follows the controller in
// place (refresh). A list that previews (effects, transitions, filters)
// clears the preview on a click anywhere outside it in its window.
class LibraryTileList : public Gtk::ScrolledWindow {
 public:
  LibraryTileList(LibraryPanel& panel, bool previews);
  ~LibraryTileList() override;

  Gtk::Box& column() { return *column_; }
  // Adds a tile with its item (dragged and added as that), drag chip icon
  // and the test of its selected mark (none: never selected).
  void addTile(Gtk::Container& grid, LibraryTile& tile, const LibraryDropItem& item,
               const std::string& chipLabel, const std::string& chipIcon,
               std::function<bool()> selected = {});
  void refresh();

  struct Entry {
    LibraryTile* tile;
    LibraryDropItem item;
    std::function<bool()> selected;
  };
  const std::vector<Entry>& entries() const { return entries_; }
  LibraryTile* tileOf(const LibraryDropItem& item) const;

 private:
  void watchOutsideClicks();

  LibraryPanel& panel_;
  bool previews_;
  Gtk::Box* column_;
  std::vector<Entry> entries_;
  Glib::RefPtr<Gtk::GestureMultiPress> outside_;
  Gtk::Widget* watchedWindow_ = nullptr;
};

// The tabs' contents.
LibraryTileList* buildTextTab(LibraryPanel& panel);
LibraryTileList* buildEffectsTab(LibraryPanel& panel);
LibraryTileList* buildTransitionsTab(LibraryPanel& panel);
// `lutCard` receives the filters tab's LUT card.
LibraryTileList* buildFiltersTab(LibraryPanel& panel, LutCard** lutCard);

}  // namespace tandrel
