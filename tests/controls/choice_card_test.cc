#include "controls/ui/choice_card.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "controls/ui/material_icon.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

struct CardPixel {
  int r, g, b;
};

// The pixel at (x, y) of the widget as its window draws it.
CardPixel cardPixelOf(Gtk::Window& window, Gtk::Widget& widget, int x, int y) {
  int wx = 0;
  int wy = 0;
  widget.translate_coordinates(window, x, y, wx, wy);
  const auto image = testing::drawnPixels(window);
  const guint8* p = image->get_pixels() + std::ptrdiff_t{wy} * image->get_rowstride() +
                    std::ptrdiff_t{wx} * image->get_n_channels();
  return {p[0], p[1], p[2]};
}

bool hasIcon(Gtk::Widget& card, const std::string& name) {
  for (auto* icon : testing::findWidgets<MaterialIcon>(card)) {
    if (icon->name() == name) return true;
  }
  return false;
}

TEST(ChoiceCardTest, HighlightHoverAndDisabledLookAndAct) {
  testing::ensureThemedGtk();
  testing::TestWindow window(420, 300);
  int taps = 0;
  auto* highlighted =
      Gtk::manage(new ChoiceCard("content_cut", "Reels", "Cut clips", true, [&taps] { ++taps; }));
  auto* plain = Gtk::manage(new ChoiceCard("movie", "Video", "Edit freely", false, [] {}));
  auto* disabled = Gtk::manage(
      new ChoiceCard("cloud", "Drive", "Import", true, nullptr, std::string("Sign in first")));
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  for (auto* card : {highlighted, plain, disabled}) column->pack_start(*card, Gtk::PACK_SHRINK);
  window.show(*column);
  const int mid = highlighted->get_allocated_height() / 2;

  // The accent border at 45 % against the inactive card's faint white one.
  const CardPixel border = cardPixelOf(window.window(), *highlighted, 0, mid);
  const CardPixel faint = cardPixelOf(window.window(), *plain, 0, mid);
  EXPECT_GT(border.r - border.g, 60);
  EXPECT_LT(std::abs(faint.r - faint.g), 8);

  // The icon box's gradient runs from the accent pink to amber, only on the
  // highlighted card; the plain card's box is a faint accent tint.
  auto* box = testing::findWidgetByName(*highlighted, "choice-icon-box");
  ASSERT_NE(box, nullptr);
  const CardPixel pink = cardPixelOf(window.window(), *box, 6, 6);
  const CardPixel amber = cardPixelOf(window.window(), *box, 37, 37);
  EXPECT_GT(pink.r, 230);
  EXPECT_LT(pink.g, 110);
  EXPECT_GT(amber.g, 140);
  auto* plainBox = testing::findWidgetByName(*plain, "choice-icon-box");
  EXPECT_LT(cardPixelOf(window.window(), *plainBox, 6, 6).r, 90);

  // The chevron only where the card can be chosen; the note with its icon.
  EXPECT_TRUE(hasIcon(*highlighted, "chevron_right"));
  EXPECT_FALSE(hasIcon(*disabled, "chevron_right"));
  EXPECT_TRUE(hasIcon(*disabled, "info_outline"));
  EXPECT_FALSE(hasIcon(*plain, "info_outline"));

  // Hovering an enabled card lights it up over 150 ms.
  testing::PointerEvents pointer(*plain);
  pointer.cross(20, mid, true);
  EXPECT_TRUE(plain->hovered());
  testing::pumpFor(250);
  EXPECT_GT(cardPixelOf(window.window(), *plain, 0, mid).r - faint.r, 60);

  // A click taps an enabled card; a disabled one, drawn at 55 %, ignores it.
  int disabledClicks = 0;
  disabled->signal_clicked().connect([&disabledClicks] { ++disabledClicks; });
  testing::PointerEvents(*highlighted).click(20, mid, 1000);
  testing::PointerEvents(*disabled).click(20, mid, 2000);
  testing::settle();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(disabledClicks, 0);
  EXPECT_NEAR(disabled->get_opacity(), 0.55, 0.005);  // kept in 8 bits
  EXPECT_FALSE(disabled->enabled());
  GdkCursor* pointerCursor = gdk_cursor_new_from_name(gdk_display_get_default(), "pointer");
  EXPECT_EQ(gdk_window_get_cursor(highlighted->get_event_window()->gobj()), pointerCursor);
  EXPECT_EQ(gdk_window_get_cursor(disabled->get_event_window()->gobj()), nullptr);
  g_object_unref(pointerCursor);
}

}  // namespace
}  // namespace tandrel
