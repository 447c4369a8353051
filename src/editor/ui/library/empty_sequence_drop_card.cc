/*
 * Builds and paints the card that takes a dragged source while the reel is empty. The outer frame
 * keeps the aspect, while the inner Face does the drawing and is also the drag target, so the
 * strips around it take no drop. The drag signals are turned into an optional item and passed to
 * hoverItem(), leaveHover() and dropItem(), which share one flag, `highlighted_`; a change of it
 * queues a redraw, and Face reads it back while painting.
 */
#include "editor/ui/library/empty_sequence_drop_card.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <utility>
#include <variant>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "editor/ui/library_drag_source.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr double kDropCardRestingBorder = 1;
constexpr double kDropCardHoverBorder = 2;

}  // namespace

// The black card: paints its fill and border under its contents.
class EmptySequenceDropCard::Face : public Gtk::Box {
 public:
  explicit Face(const EmptySequenceDropCard& card)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), card_(card) {
    set_app_paintable(true);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->set_source_rgba(0, 0, 0, 1);
    cr->rectangle(0, 0, w, h);
    cr->fill();
    const bool hover = card_.highlighted();
    const double border = hover ? kDropCardHoverBorder : kDropCardRestingBorder;
    const Rgba colour = hover ? kBrandAccent : kWhite.withOpacity(0.12);
    cr->set_source_rgba(colour.r, colour.g, colour.b, colour.a);
    cr->set_line_width(border);
    // A stroke is centred on its path, so the path is inset by half the border to stay inside the
    // card: at a width of 200 and a border of 2 it runs from 1 to 199 and paints 0 to 200.
    cr->rectangle(border / 2, border / 2, w - border, h - border);
    cr->stroke();
    // The children come last, or the fill would cover the icon and the texts.
    return Gtk::Box::on_draw(cr);
  }

 private:
  const EmptySequenceDropCard& card_;
};

// An aspect that is zero, negative or not a number becomes 1, a square. The final `false` keeps
// the frame on this ratio instead of the child's own. Face gets a reference to a card still under
// construction, and its constructor only stores it.
EmptySequenceDropCard::EmptySequenceDropCard(double aspect, bool isVideoReel, OnDrop onDrop)
    : Gtk::AspectFrame("", 0.5f, 0.5f, static_cast<float>(aspect > 0 ? aspect : 1), false),
      onDrop_(std::move(onDrop)),
      face_(Gtk::make_managed<Face>(*this)) {
  set_name("editor-empty-reel-card");
  set_shadow_type(Gtk::SHADOW_NONE);
  // The texts come from the catalogue before the card has a parent.
  const auto& texts = currentTexts();
  face_->set_name("empty-sequence-face");

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_margin_start(16);
  column->set_margin_end(16);
  auto* icon = Gtk::make_managed<MaterialIcon>("video_library", 40, kWhite.withOpacity(0.7));
  icon->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* title =
      Gtk::make_managed<Gtk::Label>(isVideoReel ? texts.startNewVideo() : texts.reelIsEmpty());
  styleLabel(*title, {.size = 15, .weight = 600, .color = kWhite});
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_line_wrap(true);
  column->pack_start(*title, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Label>(texts.emptyReelHint());
  styleLabel(*hint, {.size = 12.5, .color = kWhite.withOpacity(0.6)});
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_line_wrap(true);
  hint->set_max_width_chars(28);
  column->pack_start(*hint, Gtk::PACK_SHRINK);
  face_->set_center_widget(*column);
  add(*face_);

  // No default drag behaviour is asked for, so the handlers below must report the status and
  // finish the drag themselves.
  face_->drag_dest_set({libraryItemTargetEntry()}, Gtk::DestDefaults(0), Gdk::ACTION_COPY);
  face_->signal_drag_motion().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        // Stays false if the guarded call does not get as far as the assignment, and the drag is
        // then refused.
        bool taken = false;
        runGuarded([&] { taken = hoverItem(libraryItemOf(context)); });
        context->drag_status(taken ? Gdk::ACTION_COPY : Gdk::DragAction(0), time);
        return true;
      },
      false);
  face_->signal_drag_leave().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, guint) { leaveHover(); }, false);
  face_->signal_drag_drop().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        bool taken = false;
        runGuarded([&] { taken = dropItem(libraryItemOf(context)); });
        context->drag_finish(taken, false, time);
        return true;
      },
      false);
}

Gtk::Widget& EmptySequenceDropCard::face() { return *face_; }

// A missing item and one of another kind both answer false. Motion events repeat during a hover,
// so a redraw is queued only when the flag changes.
bool EmptySequenceDropCard::hoverItem(const std::optional<LibraryDropItem>& item) {
  const bool takes = item && std::holds_alternative<AssetDropItem>(*item);
  if (takes != highlighted_) {
    highlighted_ = takes;
    face_->queue_draw();
  }
  return takes;
}

void EmptySequenceDropCard::leaveHover() { hoverItem(std::nullopt); }

// The highlight goes first, so that it is cleared for a refused item too. Without a callback a
// source still counts as taken.
bool EmptySequenceDropCard::dropItem(const std::optional<LibraryDropItem>& item) {
  leaveHover();
  if (!item || !std::holds_alternative<AssetDropItem>(*item)) return false;
  if (onDrop_) onDrop_(std::get<AssetDropItem>(*item));
  return true;
}

}  // namespace tandrel
