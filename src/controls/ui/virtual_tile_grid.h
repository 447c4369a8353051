#pragma once

#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// How the tiles of a VirtualTileGrid lie: as many columns as fit at most
// maxTileWidth wide, `gap` apart both ways; a tile is tileHeight high, or,
// when heightPerWidth is above 0, its width times that.
struct VirtualGridShape {
  double maxTileWidth = 1e9;
  int tileHeight = 48;
  double heightPerWidth = 0;
  int gap = 0;
};

struct VirtualGridLayout {
  int columns = 1;
  double tileWidth = 0;
  int tileHeight = 0;
  int rows = 0;
  int height = 0;
  static VirtualGridLayout of(const VirtualGridShape& shape, int width, std::size_t count);
  // The first and one past the last index whose row meets [top, bottom).
  std::pair<std::size_t, std::size_t> visibleRange(int gap, double top, double bottom,
                                                   std::size_t count) const;
};

// A scrolling grid whose tiles exist only for the rows in view: scrolling
// moves and rebinds them, and a new list of keys rebinds the shown tiles by
// key (a tile keeps its item while the item stays in view). New tiles are
// made a few per main-loop turn, so a tall view's first fill is spread over
// a few frames. Main thread.
class VirtualTileGrid : public Gtk::ScrolledWindow {
 public:
  using MakeTile = std::function<Gtk::Widget*()>;
  // Shows the item at the index on the tile; called for every shown tile
  // after setKeys, so it should skip what did not change.
  using BindTile = std::function<void(Gtk::Widget& tile, std::size_t index)>;

  VirtualTileGrid(VirtualGridShape shape, MakeTile make, BindTile bind);
  ~VirtualTileGrid() override;

  void setKeys(std::vector<std::string> keys);
  std::size_t size() const { return keys_.size(); }
  // The tiles that exist now, by key.
  const std::map<std::string, Gtk::Widget*>& shownTiles() const { return shown_; }
  int tilesMade() const { return made_; }

 private:
  class Area;
  // New tiles made in one layout at most; the rest follow in turns of
  // their own.
  static constexpr int kTilesMadePerTurn = 6;
  void relayout(int width);
  // Lays out again in a later main-loop turn, for the tiles not made yet.
  void makeRestSoon();

  VirtualGridShape shape_;
  MakeTile make_;
  BindTile bind_;
  Area* area_ = nullptr;
  std::vector<std::string> keys_;
  std::map<std::string, Gtk::Widget*> shown_;
  std::vector<Gtk::Widget*> spare_;
  struct Placement {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
  };
  std::map<Gtk::Widget*, Placement> placed_;
  int width_ = 0;
  int made_ = 0;
  sigc::connection makingRest_;
};

}  // namespace tandrel
