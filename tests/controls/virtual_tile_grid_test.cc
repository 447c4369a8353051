#include "controls/ui/virtual_tile_grid.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <string>
#include <vector>

#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// A grid whose view needs more new tiles than one layout makes still shows
// every tile in view, each with its own item, and no tile out of view; the
// same after a new list of keys. Rows: views of a few and of many tiles.
TEST(VirtualTileGridTest, FillsEveryTileInViewWithItsItem) {
  testing::ensureThemedGtk();
  struct Case {
    const char* name;
    int height;
    std::size_t inView;  // 2 columns of 40 + 10 pixel rows
  };
  const Case cases[] = {
      {"a few", 90, 4},
      {"many", 490, 20},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i) keys.push_back("item" + std::to_string(i));
    std::map<Gtk::Widget*, std::string> bound;
    std::vector<std::string> shownKeys;
    VirtualTileGrid* grid = nullptr;
    grid = Gtk::make_managed<VirtualTileGrid>(
        VirtualGridShape{.maxTileWidth = 100, .tileHeight = 40, .gap = 10},
        [] { return Gtk::make_managed<Gtk::Label>(); },
        [&](Gtk::Widget& tile, std::size_t index) { bound[&tile] = shownKeys.at(index); });
    grid->set_size_request(150, row.height);
    shownKeys = keys;
    grid->setKeys(keys);
    testing::TestWindow window(150, row.height);
    window.show(*grid);
    const auto allInView = [&](const std::vector<std::string>& want) {
      const auto& shown = grid->shownTiles();
      if (shown.size() != row.inView) return false;
      for (std::size_t i = 0; i < row.inView; ++i) {
        const auto it = shown.find(want[i]);
        if (it == shown.end() || bound[it->second] != want[i] || !it->second->get_visible()) {
          return false;
        }
      }
      return true;
    };
    EXPECT_TRUE(testing::waitUntil([&] { return allInView(keys); }))
        << grid->shownTiles().size() << " tiles shown";

    std::vector<std::string> reversed(keys.rbegin(), keys.rend());
    shownKeys = reversed;
    grid->setKeys(reversed);
    EXPECT_TRUE(testing::waitUntil([&] { return allInView(reversed); }))
        << grid->shownTiles().size() << " tiles shown";
  }
}

}  // namespace
}  // namespace tandrel
