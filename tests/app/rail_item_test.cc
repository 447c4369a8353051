#include "app/ui/rail_item.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "ui_harness.h"

namespace tandrel {
namespace {

struct RailPixel {
  int r, g, b;
};

RailPixel railPixel(const Glib::RefPtr<Gdk::Pixbuf>& image, Gtk::Window& window,
                    Gtk::Widget& widget, int x, int y) {
  int wx = 0;
  int wy = 0;
  widget.translate_coordinates(window, x, y, wx, wy);
  const guint8* p = image->get_pixels() + std::ptrdiff_t{wy} * image->get_rowstride() +
                    std::ptrdiff_t{wx} * image->get_n_channels();
  return {p[0], p[1], p[2]};
}

TEST(RailItemTest, SelectedEntryHasTheAccentBorderAndGradientAndEveryEntryTheClickCursor) {
  testing::ensureThemedGtk();
  testing::TestWindow window(100, 200);
  auto* selected = Gtk::manage(new RailItem("rail/a", "home"));
  auto* plain = Gtk::manage(new RailItem("rail/b", "folder"));
  selected->setLabel("Home");
  plain->setLabel("Files");
  selected->setSelected(true);
  auto* rail = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  rail->get_style_context()->add_class("navigation-rail");
  rail->pack_start(*selected, Gtk::PACK_SHRINK);
  rail->pack_start(*plain, Gtk::PACK_SHRINK);
  window.show(*rail);
  testing::pumpFor(250);  // past the 180 ms change
  const auto image = testing::drawnPixels(window.window());

  // Across the left edge (the margin, the border, the start of the
  // inside): the selected entry's border is the reddest column there.
  const int mid = selected->get_allocated_height() / 2;
  int reddest = 0;
  int plainReddest = 0;
  for (int x = 0; x < 12; ++x) {
    const RailPixel edge = railPixel(image, window.window(), *selected, x, mid);
    const RailPixel plainEdge = railPixel(image, window.window(), *plain, x, mid);
    reddest = std::max(reddest, edge.r - edge.g);
    plainReddest = std::max(plainReddest, std::abs(plainEdge.r - plainEdge.g));
  }
  EXPECT_GT(reddest, 80);
  EXPECT_LT(plainReddest, 6);
  // The gradient: pink at the top left, warmer (more green) at the bottom right.
  const int w = selected->get_allocated_width();
  const int h = selected->get_allocated_height();
  const RailPixel topLeft = railPixel(image, window.window(), *selected, 14, 8);
  const RailPixel bottomRight = railPixel(image, window.window(), *selected, w - 15, h - 9);
  EXPECT_GT(topLeft.r - topLeft.b, 25);
  EXPECT_GT(bottomRight.g - bottomRight.b, 5);
  EXPECT_GT(topLeft.r, bottomRight.r);

  // The click cursor on the entries' own input windows, not on the rail.
  GdkCursor* hand = gdk_cursor_new_from_name(gdk_display_get_default(), "pointer");
  for (RailItem* item : {selected, plain}) {
    EXPECT_EQ(gdk_window_get_cursor(item->get_event_window()->gobj()), hand);
  }
  EXPECT_EQ(gdk_window_get_cursor(window.window().get_window()->gobj()), nullptr);
  g_object_unref(hand);
}

}  // namespace
}  // namespace tandrel
