#include "editor/ui/library/empty_sequence_drop_card.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/ui/library_drag_source.h"
#include "support/ui/widgets.h"
#include "support/ui/x11_process.h"
#include "timeline/ops/library_items.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The card's own drawing, as 0xAARRGGBB pixels.
uint32_t dropCardPixel(Gtk::Widget& widget, int x, int y) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                             widget.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
  surface->flush();
  return *reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride() +
                                            x * 4);
}

// Whether two pixels differ by at most one step per channel (Cairo's
// rounding of a translucent colour).
bool samePixel(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int da = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (da > 1 || da < -1) return false;
  }
  return true;
}

class EmptySequenceDropCardTest : public ::testing::Test {
 protected:
  EmptySequenceDropCardTest() { testing::ensureThemedGtk(); }

  // The card beside a drag source holding `sent`.
  void open() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    source_ = Gtk::make_managed<Gtk::EventBox>();
    source_->set_size_request(120, 60);
    source_->add(*Gtk::make_managed<Gtk::Label>("item"));
    drag_ = &LibraryDragSource::attach(
        *source_, [this] { return std::optional<LibraryDropItem>(sent_); },
        [] {
          return LibraryDragIcon{"item", "movie", {}};
        });
    row->pack_start(*source_, Gtk::PACK_SHRINK);
    card_ = Gtk::make_managed<EmptySequenceDropCard>(
        9.0 / 16.0, false, [this](const AssetDropItem& item) { dropped_.push_back(item); });
    row->pack_start(*card_, Gtk::PACK_EXPAND_WIDGET);
    window_.emplace(480, 400);
    window_->show(*row);
    ASSERT_TRUE(testing::waitUntilPlaced(card_->face()));
  }

  std::pair<int, int> rootOf(Gtk::Widget& widget, int x, int y) {
    int tx = 0;
    int ty = 0;
    widget.translate_coordinates(window_->window(), x, y, tx, ty);
    int ox = 0;
    int oy = 0;
    window_->window().get_window()->get_origin(ox, oy);
    return {ox + tx, oy + ty};
  }
  static void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    int status = -1;
    testing::runProgram(args, &status);
    EXPECT_EQ(status, 0);
  }
  // Drags `item` from the source to the card's middle through the X server;
  // answers whether the card lit up while the item hovered (`lights`: the
  // item should light it, so it is waited for).
  bool dragOntoCard(const LibraryDropItem& item, bool lights) {
    sent_ = item;
    const auto [startX, startY] = rootOf(*source_, 60, 30);
    Gtk::Widget& face = card_->face();
    const auto [endX, endY] =
        rootOf(face, face.get_allocated_width() / 2, face.get_allocated_height() / 2);
    xdotool({"mousemove", std::to_string(startX), std::to_string(startY), "mousedown", "1"});
    testing::pumpFor(100);
    for (int i = 1; i <= 10; ++i) {
      xdotool({"mousemove", std::to_string(startX + (endX - startX) * i / 10),
               std::to_string(startY + (endY - startY) * i / 10)});
      testing::pumpFor(60);
    }
    EXPECT_TRUE(testing::waitUntil([&] { return drag_->dragging().has_value(); }));
    bool lit = false;
    if (lights) {
      lit = testing::waitUntil([&] { return card_->highlighted(); });
    } else {
      // A few more motions over the card while nothing may light it.
      for (int i = 0; i < 5; ++i) {
        xdotool({"mousemove", std::to_string(endX + i), std::to_string(endY)});
        testing::pumpFor(60);
        lit = lit || card_->highlighted();
      }
    }
    xdotool({"mouseup", "1"});
    // The drag (and a refused one's way back) ends before the next.
    EXPECT_TRUE(testing::waitUntil([&] { return !drag_->dragging().has_value(); }));
    return lit;
  }

  LibraryDropItem sent_ = TextDropItem{};
  Gtk::EventBox* source_ = nullptr;
  LibraryDragSource* drag_ = nullptr;
  EmptySequenceDropCard* card_ = nullptr;
  std::vector<AssetDropItem> dropped_;
  std::optional<testing::TestWindow> window_;
};

TEST_F(EmptySequenceDropCardTest, OnlyASourceIsTakenAndLightsTheBorderWhileItHovers) {
  open();
  const AssetDropItem source{"a1", "Clip", "/media/a1.mp4", 4000, 1080, true};
  const struct {
    const char* name;
    std::optional<LibraryDropItem> item;
    bool taken;
  } cases[] = {
      {"a source", LibraryDropItem{source}, true},
      {"a text", LibraryDropItem{TextDropItem{}}, false},
      {"a sticker", LibraryDropItem{ImageDropItem{"/s/star.png", true}}, false},
      {"not a library item", std::nullopt, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(card_->hoverItem(k.item), k.taken);
    EXPECT_EQ(card_->highlighted(), k.taken);
    card_->leaveHover();
  }

  // The border by pixel probe: 1 px white at 12 % over black at rest, 2 px
  // of the primary colour while a source hovers.
  Gtk::Widget& face = card_->face();
  const int y = face.get_allocated_height() / 2;
  const uint32_t black = 0xFF000000;
  const uint32_t faint = 0xFF1F1F1F;  // 0.12 × 255 ≈ 31
  const uint32_t primary = 0xFFFF4D6D;
  const struct {
    bool hovering;
    uint32_t at0, at1, at2;
  } borders[] = {{false, faint, black, black}, {true, primary, primary, black}};
  for (const auto& b : borders) {
    SCOPED_TRACE(b.hovering ? "hovering" : "resting");
    card_->hoverItem(b.hovering ? std::optional<LibraryDropItem>(source) : std::nullopt);
    EXPECT_PRED2(samePixel, dropCardPixel(face, 0, y), b.at0);
    EXPECT_PRED2(samePixel, dropCardPixel(face, 1, y), b.at1);
    EXPECT_PRED2(samePixel, dropCardPixel(face, 2, y), b.at2);
    EXPECT_PRED2(samePixel, dropCardPixel(face, face.get_allocated_width() - 1, y), b.at0);
  }
  card_->leaveHover();
}

// Real drags through the X server: a text is refused while it hovers and on
// the drop; a source lights the card and arrives whole.
TEST_F(EmptySequenceDropCardTest, ADraggedTextIsRefusedAndADraggedSourceArrives) {
  open();
  window_->window().move(880, 300);
  testing::settle();
  window_->window().get_window()->raise();
  testing::settle();

  EXPECT_FALSE(dragOntoCard(TextDropItem{}, false));
  EXPECT_TRUE(dropped_.empty());
  EXPECT_FALSE(card_->highlighted());

  const AssetDropItem source{"a1", "Clip", "/media/a1.mp4", 4000, 1080, true};
  EXPECT_TRUE(dragOntoCard(source, true));
  ASSERT_TRUE(testing::waitUntil([&] { return !dropped_.empty(); }));
  ASSERT_EQ(dropped_.size(), 1u);
  EXPECT_EQ(dropped_[0], source);
  EXPECT_FALSE(card_->highlighted());
}

}  // namespace
}  // namespace tandrel
