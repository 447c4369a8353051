// Cards open from the keyboard, arrows point the reading way, a row of
// shares keeps its children's minimums without widening the window, and a
// row of two groups moves the second under the first when it is short.

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "../core/db_test_support.h"
#include "app/ui/check_card.h"
#include "app/ui/project_card.h"
#include "app/ui/source_card.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/proportional_row.h"
#include "controls/ui/wrap_row.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Each card type reports to its own counter, and all share one window, so a key that reached the
// wrong card would show up as a missing opening.
TEST(CardKeys, AFocusedCardOpensOnEnterAndSpaceOnly) {
  testing::ensureThemedGtk();
  testing::TestWindow window(720, 520);
  int opened[3] = {0, 0, 0};
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  auto* source = Gtk::make_managed<SourceCard>(
      "link", "Link", "From a link", [&] { ++opened[0]; }, true);
  auto* check = Gtk::make_managed<CheckCard>("English", "en", false, [&] { ++opened[1]; });
  auto* project = Gtk::make_managed<ProjectCard>(
      ProjectCard::Actions{.open = [&](const Project&) { ++opened[2]; }, .menu = {}});
  project->setProject(testing::sampleProject("p1"));
  project->set_size_request(300, 120);
  for (Gtk::Widget* card : {static_cast<Gtk::Widget*>(source), static_cast<Gtk::Widget*>(check),
                            static_cast<Gtk::Widget*>(project)}) {
    box->pack_start(*card, Gtk::PACK_SHRINK);
  }
  window.show(*box);
  window.window().present();

  struct Case {
    const char* name;
    Gtk::Widget* card;
    int* count;
  };
  for (const Case& c : {Case{"source", source, &opened[0]}, Case{"language", check, &opened[1]},
                        Case{"project", project, &opened[2]}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::waitUntilPlaced(*c.card));
    ASSERT_TRUE(c.card->get_can_focus());
    c.card->grab_focus();
    // has_focus() is true only while the window itself is active, which may come some time after
    // grab_focus().
    ASSERT_TRUE(testing::waitUntil([&] { return c.card->has_focus(); }));
    const struct {
      unsigned key;
      unsigned state;
      int opens;
    } presses[] = {{GDK_KEY_Return, 0, 1},
                   {GDK_KEY_space, 0, 1},
                   {GDK_KEY_KP_Enter, 0, 1},
                   {GDK_KEY_Return, GDK_CONTROL_MASK, 0},
                   {GDK_KEY_a, 0, 0}};
    // Compares the change per press, not the total: the counter goes 0, 1, 2, 3 over the first
    // three keys and must stay at 3 for Ctrl+Enter and the letter.
    for (const auto& press : presses) {
      const int before = *c.count;
      testing::tapKey(window.window(), press.key, press.state);
      // Runs pending events first, so that an opening reported late or twice is still counted
      // against the key that caused it.
      testing::settle();
      EXPECT_EQ(*c.count - before, press.opens) << press.key << " " << press.state;
    }
  }
  window.screenshot("card_keys_focus");
}

// The first row, from the top of the widget, where the column at x holds
// the welcome card's fill (#16161A): the card's top edge as drawn.
int firstFillRow(Gtk::Widget& widget, int x) {
  const int width = widget.get_allocated_width();
  const int height = widget.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  auto cr = Cairo::Context::create(surface);
  // Draws the widget straight into the surface with its top left corner at 0, 0, so the result
  // does not depend on what the screen shows.
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  const unsigned char* data = surface->get_data();
  // Takes the first fully opaque pixel whose channels are each within 1 of the fill, which passes
  // over blended edge pixels and allows for rounding.
  for (int y = 0; y < height; ++y) {
    // Four bytes per pixel, rows a stride apart: at a stride of 2880, the pixel at x 10, y 2
    // starts at byte 2 * 2880 + 10 * 4 = 5800.
    const unsigned char* pixel =
        data + static_cast<std::ptrdiff_t>(y) * surface->get_stride() + std::ptrdiff_t{x} * 4;
    // Cairo's ARGB32 in memory order on little-endian machines: B, G, R, A.
    if (pixel[3] == 255 && std::abs(pixel[2] - 0x16) <= 1 && std::abs(pixel[1] - 0x16) <= 1 &&
        std::abs(pixel[0] - 0x1A) <= 1) {
      return y;
    }
  }
  // No row can be -1, so the caller's check for a positive row also catches a column without any
  // fill.
  return -1;
}

// A hovered welcome card is drawn 2 px higher once its 180 ms have run and
// back in its place after the pointer leaves; its place in the row and its
// neighbour's never move.
TEST(SourceCardRise, AHoveredCardRisesTwoPixelsAndNothingMoves) {
  testing::ensureThemedGtk();
  testing::TestWindow window(720, 320);
  // The cards inside a frame that leaves room above them for the rise.
  auto* frame = Gtk::make_managed<Gtk::Box>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  row->set_margin_top(40);
  row->set_margin_bottom(40);
  row->set_margin_start(40);
  row->set_margin_end(40);
  frame->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  SourceCard* cards[2] = {};
  for (auto*& card : cards) {
    card = Gtk::make_managed<SourceCard>("link", "Link", "From a link", [] {});
    row->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
  }
  window.show(*frame);
  for (auto* card : cards) ASSERT_TRUE(testing::waitUntilPlaced(*card));
  testing::settle();
  // The place given by the layout, which a shift made only while drawing does not change.
  const auto placeOf = [](Gtk::Widget& card) {
    const auto a = card.get_allocation();
    return std::array<int, 4>{a.get_x(), a.get_y(), a.get_width(), a.get_height()};
  };
  // The card's middle as an x of the frame, because firstFillRow draws the frame and counts
  // columns from its left edge.
  const auto middleOf = [frame](Gtk::Widget& card) {
    int x = 0;
    int y = 0;
    card.translate_coordinates(*frame, card.get_allocated_width() / 2, 0, x, y);
    return x;
  };
  const std::array<int, 4> places[2] = {placeOf(*cards[0]), placeOf(*cards[1])};
  const int rest[2] = {firstFillRow(*frame, middleOf(*cards[0])),
                       firstFillRow(*frame, middleOf(*cards[1]))};
  ASSERT_GT(rest[0], 0) << "no card fill drawn";
  // Both cards stand in one row at the same height, so their top edges must match before either is
  // hovered.
  ASSERT_EQ(rest[0], rest[1]);

  // Hovers the first card and then leaves it: if its fill starts at row 41, it must be found at 39
  // and then at 41 again.
  for (const bool hovered : {true, false}) {
    SCOPED_TRACE(hovered ? "hovered" : "left");
    cards[0]->setHovered(hovered);
    const int expected = hovered ? rest[0] - 2 : rest[0];
    // Waits for both the reported lift and the drawn edge; either one alone could be right while
    // the other is not.
    EXPECT_TRUE(testing::waitUntil([&] {
      return cards[0]->lift() == (hovered ? 2.0 : 0.0) &&
             firstFillRow(*frame, middleOf(*cards[0])) == expected;
    })) << firstFillRow(*frame, middleOf(*cards[0]));
    EXPECT_EQ(firstFillRow(*frame, middleOf(*cards[1])), rest[1]) << "the neighbour moved";
    // The rise is a matter of drawing only. If it went through the layout, the allocations would
    // differ here.
    EXPECT_EQ(placeOf(*cards[0]), places[0]);
    EXPECT_EQ(placeOf(*cards[1]), places[1]);
  }
}

// The icon drawn in a widget of the given direction, as alpha values.
std::vector<int> iconAlpha(const std::string& name, Gtk::TextDirection direction, int size) {
  // The label is never shown; it only carries the text direction that drawMaterialIcon reads.
  Gtk::Label widget;
  widget.set_direction(direction);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
  auto cr = Cairo::Context::create(surface);
  drawMaterialIcon(cr, widget, name, size, 0, 0, Rgba{1, 1, 1, 1});
  surface->flush();
  // One value per pixel, row after row, so x, y is found at y * size + x. The colour is constant,
  // which leaves alpha as the shape of the icon.
  std::vector<int> alpha(size_t(size) * size);
  const unsigned char* data = surface->get_data();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      alpha[size_t(y) * size + x] = data[y * surface->get_stride() + x * 4 + 3];
  }
  return alpha;
}

TEST(DirectionIcons, ArrowsAreMirroredRightToLeftAndOtherIconsAreNot) {
  testing::ensureThemedGtk();
  constexpr int kSize = 32;
  const struct {
    const char* icon;
    bool mirrored;
  } cases[] = {{"arrow_forward", true}, {"arrow_back", true},  {"chevron_right", true},
               {"chevron_left", true},  {"play_arrow", false}, {"content_cut", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    const auto ltr = iconAlpha(c.icon, Gtk::TEXT_DIR_LTR, kSize);
    const auto rtl = iconAlpha(c.icon, Gtk::TEXT_DIR_RTL, kSize);
    // Counts the clearly drawn pixels, and those that differ from the mirrored and from the
    // unchanged left to right picture.
    int ink = 0;
    int offMirror = 0;
    int offSame = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const int a = ltr[size_t(y) * kSize + x];
        ink += a > 128 ? 1 : 0;
        // Column x is compared with kSize - 1 - x, so 0 with 31. Differences up to 96 are let
        // through, as smoothed edges need not mirror exactly.
        offMirror += std::abs(rtl[size_t(y) * kSize + (kSize - 1 - x)] - a) > 96 ? 1 : 0;
        offSame += std::abs(rtl[size_t(y) * kSize + x] - a) > 96 ? 1 : 0;
      }
    }
    // Blank pictures would match each other in every way, so the icon must have left some ink
    // before the comparisons mean anything.
    ASSERT_GT(ink, 20) << "the icon font drew nothing";
    if (c.mirrored) {
      // The limits grow with the icon. With 200 inked pixels, at most 10 may miss the mirror image
      // and more than 40 must differ from the unmirrored one.
      EXPECT_LE(offMirror, ink / 20) << "right to left is not the mirror image";
      EXPECT_GT(offSame, ink / 5) << "right to left is drawn as left to right";
    } else {
      EXPECT_EQ(offSame, 0);
    }
  }
}

TEST(ProportionalRow, SharesTheWidthByWeightAboveEachMinimum) {
  // In the second case the shares are 500.6 and 400.4, rounded to fill 901. In the third, 400 is
  // below the minimum of 505, which leaves 395 for the other. In the last, 30 is too little for
  // the middle child, so it takes 40 and the others split the remaining 50.
  const struct {
    int width;
    std::vector<int> weights;
    std::vector<int> minimums;
    std::vector<int> expected;
  } cases[] = {
      {900, {5, 4}, {0, 0}, {500, 400}},
      {901, {5, 4}, {0, 0}, {501, 400}},      // whole pixels fill the width
      {900, {5, 4}, {0, 505}, {395, 505}},    // a wide child takes its minimum
      {900, {5, 4}, {600, 505}, {600, 505}},  // too narrow: every minimum, no share
      {90, {1, 1, 1}, {0, 40, 0}, {25, 40, 25}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProportionalRow::widths(c.width, c.weights, c.minimums), c.expected) << c.width;
  }

  // Asked for, the row wants the sum of the minimums (a homogeneous grid of
  // nine columns would want 9 / 4 of the wide child's).
  testing::ensureThemedGtk();
  testing::TestWindow window(400, 200);
  auto* row = Gtk::make_managed<ProportionalRow>();
  auto* narrow = Gtk::make_managed<Gtk::Label>("a");
  auto* wide = Gtk::make_managed<Gtk::Label>("b");
  wide->set_size_request(300, -1);
  // At a row width of 400 the wide child's share would be about 178, below its 300, so this layout
  // goes through the minimum rule and leaves 100 for the narrow one.
  row->append(*narrow, 5);
  row->append(*wide, 4);
  window.show(*row);
  ASSERT_TRUE(testing::waitUntilPlaced(*wide));
  int minimum = 0;
  int natural = 0;
  row->get_preferred_width(minimum, natural);
  int narrowMinimum = 0;
  // Only the minimum matters here; natural is reused just to receive the second result.
  narrow->get_preferred_width(narrowMinimum, natural);
  EXPECT_EQ(minimum, 300 + narrowMinimum);
  EXPECT_EQ(wide->get_allocated_width() + narrow->get_allocated_width(),
            row->get_allocated_width());
  EXPECT_GE(wide->get_allocated_width(), 300);
}

TEST(WrapRow, TheSecondGroupTakesALineOfItsOwnOnlyWhenBothDoNotFit) {
  // Both fit when first + 8 + second is at most the width: 200 + 8 + 150 = 358. The gap counts
  // even beside an empty first group, so 0 + 8 + 150 does not fit into 150.
  const struct {
    int width;
    int first;
    int second;
    bool wraps;
  } cases[] = {
      {400, 200, 150, false},
      {358, 200, 150, false},  // exactly both and the gap
      {357, 200, 150, true},
      {150, 0, 150, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapRow::wraps(c.width, c.first, c.second, 8), c.wraps) << c.width;
  }

  testing::ensureThemedGtk();
  testing::TestWindow window(400, 200);
  auto* first = Gtk::make_managed<Gtk::Label>("a");
  first->set_size_request(200, 30);
  auto* second = Gtk::make_managed<Gtk::Label>("b");
  second->set_size_request(150, 20);
  // 8 is the gap between the groups on one line, 4 the gap between the two lines.
  auto* row = Gtk::make_managed<WrapRow>(*first, *second, 8, 4);
  // The column lets the row keep its own height. Directly in the window it would be stretched, and
  // the check for a height of 30 could not hold.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->pack_start(*row, Gtk::PACK_SHRINK);
  window.show(*column);
  ASSERT_TRUE(testing::waitUntilPlaced(*second));
  int minimum = 0;
  int natural = 0;
  row->get_preferred_width(minimum, natural);
  // With the sum of both as its minimum, the row could never be made narrow enough to wrap.
  EXPECT_EQ(minimum, 200) << "the row asks for its wider group only";
  EXPECT_EQ(natural, 358);

  // Checks the width first, so an allocation from before a resize is not taken for the new one.
  // Wrapped at 260, the second group starts 110 px in and at least 34 px down, in a row at least
  // 54 px high.
  const auto placed = [&](bool wrapped, int width) {
    if (row->wrapped() != wrapped || row->get_allocated_width() != width) return false;
    const auto r = row->get_allocation();
    const auto a = first->get_allocation();
    const auto b = second->get_allocation();
    // The first at the start, the second at the end; on one line or under.
    const bool ends = a.get_x() == r.get_x() && b.get_x() + b.get_width() == r.get_x() + width;
    const bool lines =
        wrapped ? b.get_y() >= a.get_y() + a.get_height() + 4 && r.get_height() >= 30 + 4 + 20
                : b.get_y() == a.get_y() && r.get_height() == 30;
    return ends && lines;
  };
  EXPECT_TRUE(testing::waitUntil([&] { return placed(false, 400); }));
  // 260 lies between the minimum of 200 and the 358 that both groups need, so the row has to wrap
  // and still fits.
  window.window().resize(260, 200);
  EXPECT_TRUE(testing::waitUntil([&] { return placed(true, 260); }))
      << row->get_allocated_width() << " wide, wrapped " << row->wrapped();
  EXPECT_EQ(window.window().get_allocated_width(), 260) << "the row widened the window";
  // Wide again, the row must go back to one line: wrapping follows the current width and does not
  // stick.
  window.window().resize(400, 200);
  EXPECT_TRUE(testing::waitUntil([&] { return placed(false, 400); }));
}

}  // namespace
}  // namespace tandrel
