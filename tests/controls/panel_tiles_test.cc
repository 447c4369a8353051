/*
 * Checks the geometry, text layout, drawn pixels and callbacks of the panel's tiles, buttons and
 * chips, mostly in real GTK windows. The grid tests that need an exact width go through
 * allocateAt, which measures and allocates the grid by hand, and compare the tiles' places with
 * numbers worked out in the test. The other widget tests show their widget in a window first,
 * since sizes, line breaks and pixels exist only after layout. The fixture brings GTK up before
 * each test body, so widgets can be made there.
 */
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "controls/ui/label_chip.h"
#include "controls/ui/library_tab_button.h"
#include "controls/ui/panel_tiles.h"
#include "controls/ui/tile_grid.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

class PanelTilesTest : public ::testing::Test {
 protected:
  PanelTilesTest() { testing::ensureThemedGtk(); }
};

// Allocates the grid the width (measuring first, as a parent would) and
// answers the children's allocations.
std::vector<Gtk::Allocation> allocateAt(TileGrid& grid, int width) {
  // GTK expects a widget to be measured before it is allocated. The second call overwrites both
  // numbers, so natural holds the height for this width when the box is made.
  int minimum = 0;
  int natural = 0;
  grid.get_preferred_width(minimum, natural);
  grid.get_preferred_height_for_width(width, minimum, natural);
  Gtk::Allocation box(0, 0, width, natural);
  grid.size_allocate(box);
  std::vector<Gtk::Allocation> tiles;
  for (auto* child : grid.children()) tiles.push_back(child->get_allocation());
  return tiles;
}

TEST_F(PanelTilesTest, AutoTileGridColumnsFollowTheAllocatedWidth) {
  testing::TestWindow window(400, 300);
  auto* grid = Gtk::make_managed<AutoTileGrid>();
  for (int i = 0; i < 10; ++i) {
    auto* tile = Gtk::make_managed<Gtk::DrawingArea>();
    tile->set_size_request(10, 20 + i);  // rows as tall as their tallest tile
    grid->add(*tile);
  }
  window.show(*grid);
  // The tile width is what the gaps of 8 leave, shared by the columns: 364 with 3 columns gives
  // (364 - 16) / 3 = 116, and 2000 with 8 gives (2000 - 56) / 8 = 243. At 100 there are still 2
  // columns, of (100 - 8) / 2 = 46.
  const struct {
    int width;
    int columns;
    int tileWidth;
  } cases[] = {{240, 2, 116}, {250, 2, 121}, {364, 3, 116}, {2000, 8, 243}, {100, 2, 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const auto tiles = allocateAt(*grid, c.width);
    EXPECT_EQ(AutoTileGrid::columnCount(c.width), c.columns);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const auto column = static_cast<int>(i) % c.columns;
      const auto row = static_cast<int>(i) / c.columns;
      EXPECT_EQ(tiles[i].get_width(), c.tileWidth) << i;
      EXPECT_EQ(tiles[i].get_x(), column * (c.tileWidth + 8)) << i;
      if (column > 0) EXPECT_EQ(tiles[i].get_y(), tiles[i - column].get_y()) << i;
      if (row > 0) {
        const auto& above = tiles[i - c.columns];
        // Tile i asks for a height of 20 + i, so the tallest tile of the row above is its last,
        // index row * columns - 1. With 3 columns, row 1 starts 22 + 8 = 30 below row 0.
        const int rowHeight = 20 + (row * c.columns - 1 < 10 ? row * c.columns - 1 : 9);
        EXPECT_EQ(tiles[i].get_y(), above.get_y() + rowHeight + 8) << i;
      }
    }
    // The last column ends at the width.
    const auto& last = tiles[static_cast<std::size_t>(c.columns - 1)];
    EXPECT_EQ(last.get_x() + last.get_width(), c.width);
  }
}

TEST_F(PanelTilesTest, TileWidthsFillTheRowWhenTheyDoNotDivideEvenly) {
  // The two gaps take 16 of the 301 and leave 285, or 95 for each column. The sum must match to
  // the pixel, while a single width may be one off.
  const auto widths = TileGrid::tileWidths(301, 3, 8);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_EQ(widths[0] + widths[1] + widths[2] + 16, 301);
  for (int w : widths) EXPECT_NEAR(w, 95, 1);
}

TEST_F(PanelTilesTest, HiddenChildrenTakeNoPlace) {
  testing::TestWindow window(400, 300);
  TileGrid grid(3, 8);
  std::vector<Gtk::DrawingArea> tiles(4);
  for (auto& tile : tiles) {
    tile.set_size_request(10, 30);
    grid.add(tile);
  }
  tiles[1].set_no_show_all(true);
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->pack_start(grid);
  window.show(*box);
  tiles[1].hide();
  // 316 - 16 leaves three columns of 100. Tile 1 is skipped, so tiles 2 and 3 move into columns 1
  // and 2, at 108 and 216, in the same row as tile 0.
  allocateAt(grid, 316);
  EXPECT_EQ(tiles[2].get_allocation().get_x(), 100 + 8);
  EXPECT_EQ(tiles[3].get_allocation().get_x(), 2 * (100 + 8));
  EXPECT_EQ(tiles[3].get_allocation().get_y(), tiles[0].get_allocation().get_y());
  // The grid is a local object, not a managed one, so it leaves the box before it goes out of
  // scope.
  box->remove(grid);
}

TEST_F(PanelTilesTest, LibraryTabLabelEndsInAnEllipsisOnItsSecondLine) {
  testing::TestWindow window(200, 200);
  auto* box = Gtk::make_managed<Gtk::Box>();
  auto* tab = Gtk::make_managed<LibraryTabButton>(
      "text_fields", "Transitions and effects for every kind of clip you have", false, 64, [] {});
  box->pack_start(*tab, Gtk::PACK_SHRINK);
  window.show(*box);
  ASSERT_TRUE(testing::waitUntilPlaced(*tab));
  auto layout = tab->label().get_layout();
  EXPECT_EQ(layout->get_line_count(), 2);
  EXPECT_TRUE(layout->is_ellipsized());
  EXPECT_EQ(tab->get_allocated_width(), 64);

  // Both sizes are taken before the class is added: a selected tab may look different, but a
  // change of size would shift whatever is laid out next to it.
  const int width = tab->get_allocated_width();
  const int height = tab->get_allocated_height();
  tab->setSelected(true);
  testing::settle();
  EXPECT_TRUE(tab->get_style_context()->has_class("selected"));
  EXPECT_EQ(tab->get_allocated_width(), width);
  EXPECT_EQ(tab->get_allocated_height(), height);
}

TEST_F(PanelTilesTest, LabelChipShowsTwoLinesOf200AtMost) {
  testing::TestWindow window(400, 200);
  auto* box = Gtk::make_managed<Gtk::Box>();
  auto* shortChip = Gtk::make_managed<LabelChip>("clip.mp4", "movie");
  auto* longChip = Gtk::make_managed<LabelChip>(
      "a very long file name of a holiday video recorded on the beach at sunset with friends "
      "and family, edited twice.mp4",
      "movie");
  box->pack_start(*shortChip, Gtk::PACK_SHRINK);
  box->pack_start(*longChip, Gtk::PACK_SHRINK);
  window.show(*box);

  auto shortLayout = shortChip->labelLayout();
  EXPECT_EQ(shortLayout->get_line_count(), 1);
  EXPECT_FALSE(shortLayout->is_ellipsized());

  auto layout = longChip->labelLayout();
  EXPECT_EQ(layout->get_line_count(), 2);
  EXPECT_TRUE(layout->is_ellipsized());
  int textW = 0;
  int textH = 0;
  layout->get_pixel_size(textW, textH);
  EXPECT_LE(textW, LabelChip::kMaxLabelWidth);
  // The fixed parts add up to 42 pixels, so the chip follows the width its wrapped text really
  // takes, not the maximum.
  EXPECT_EQ(longChip->get_allocated_width(), 10 + 16 + 6 + textW + 10);

  // The drag picture: opaque inside, transparent beyond the rounded corners.
  auto surface = LabelChip::renderSurface(*longChip, "clip.mp4", "movie");
  surface->flush();
  const auto* data = surface->get_data();
  const int stride = surface->get_stride();
  auto alphaAt = [&](int x, int y) {
    // Takes each pixel as four bytes with alpha in the last, the layout of Cairo's ARGB32 on a
    // little-endian machine. Rows are stepped by the stride, which can exceed width * 4.
    return data[std::ptrdiff_t{y} * stride + std::ptrdiff_t{x} * 4 + 3];
  };
  EXPECT_EQ(alphaAt(0, 0), 0);
  EXPECT_EQ(alphaAt(surface->get_width() / 2, surface->get_height() - 2), 255);
}

TEST_F(PanelTilesTest, ActionTileAndCaptionsCardRunTheirActions) {
  testing::TestWindow window(360, 300);
  int actions = 0;
  int cardRuns = 0;
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* tile = Gtk::make_managed<ActionTile>("graphic_eq", "Voice effect", "Deep, robot…",
                                             "chevron_right", [&] { ++actions; });
  auto* card = Gtk::make_managed<CaptionsLibraryCard>([&] { ++cardRuns; });
  column->pack_start(*Gtk::make_managed<GroupTitle>("Audio"), Gtk::PACK_SHRINK);
  column->pack_start(*tile, Gtk::PACK_SHRINK);
  column->pack_start(*card, Gtk::PACK_SHRINK);
  window.show(*column);
  ASSERT_TRUE(testing::waitUntilPlaced(*card));

  testing::PointerEvents(*tile).click(20, tile->get_allocated_height() / 2.0, 1000);
  testing::settle();
  EXPECT_EQ(actions, 1);
  // A key goes to the window's focused widget, so the window is activated and the tile focused
  // before space is tapped.
  testing::activateWindow(window.window());
  tile->grab_focus();
  testing::tapKey(window.window(), GDK_KEY_space);
  testing::settle();
  EXPECT_EQ(actions, 2);

  // The card's surface and its button run the one action.
  testing::PointerEvents(*card).click(card->get_allocated_width() - 8, 8, 2000);
  testing::settle();
  EXPECT_EQ(cardRuns, 1);
  auto& button = card->button();
  testing::PointerEvents(button).click(button.get_allocated_width() / 2.0,
                                       button.get_allocated_height() / 2.0, 3000);
  testing::settle();
  // Two runs in all, not three: a click on the button must not also count as a click on the card
  // around it.
  EXPECT_EQ(cardRuns, 2);
}

TEST_F(PanelTilesTest, GradientLabelTileRunsItsColoursCornerToCorner) {
  testing::TestWindow window(200, 200);
  auto* box = Gtk::make_managed<Gtk::Box>();
  auto* tile = Gtk::make_managed<GradientLabelTile>(
      std::vector<Rgba>{rgbHex(0x3DA5F4), rgbHex(0x1F5F9E)}, "A");
  tile->set_size_request(100, 100);
  box->pack_start(*tile, Gtk::PACK_SHRINK);
  window.show(*box);
  ASSERT_TRUE(testing::waitUntilPlaced(*tile));
  auto pixels = testing::drawnPixels(window.window());
  int x = 0;
  int y = 0;
  tile->translate_coordinates(window.window(), 0, 0, x, y);
  auto at = [&](int px, int py) {
    const auto* p = pixels->get_pixels() + std::ptrdiff_t{y + py} * pixels->get_rowstride() +
                    std::ptrdiff_t{x + px} * pixels->get_n_channels();
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The samples lie one pixel inside opposite corners, where the gradient has already moved a
  // little. Blue falls by 0xF4 - 0x9E = 86 across the tile, so one or two pixels in a hundred
  // change it by about 1, within the tolerance of 4.
  const auto topLeft = at(1, 1);
  const auto bottomRight = at(tile->get_allocated_width() - 2, tile->get_allocated_height() - 2);
  EXPECT_NEAR(topLeft[0], 0x3D, 4);
  EXPECT_NEAR(topLeft[2], 0xF4, 4);
  EXPECT_NEAR(bottomRight[0], 0x1F, 4);
  EXPECT_NEAR(bottomRight[2], 0x9E, 4);
}

}  // namespace
}  // namespace tandrel
