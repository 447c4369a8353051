/*
 * Draws an option card itself and lets its children paint on top. Hover and highlight feed two
 * tweens, one for the active look and one for the extra strength under the pointer; each step
 * queues a redraw, and on_draw() mixes the colours from their current values. The icon and its box
 * are not eased and switch at once. Whether the card can be chosen follows from the tap action
 * given at construction and does not change later.
 */
#include "controls/ui/choice_card.h"

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <utility>

#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"

namespace tandrel {

namespace {

constexpr int kChangeMs = 150;
constexpr CubicCurve kLinear{0, 0, 1, 1};
constexpr double kDisabledOpacity = 0.55;
constexpr int kIconBox = 42;
constexpr int kIconSize = 21;
constexpr Rgba kInactiveFill = rgbHex(0x0F0F12);
constexpr Rgba kNoteColor = rgbHex(0xFF9F0A);

// Interpolates each channel, alpha included: t = 0 gives a, t = 1 gives b, and alphas of 0.08 and
// 0.45 at t = 0.5 give 0.265.
Rgba mixed(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

Gtk::Label* cardLabel(const std::string& text, const TextStyle& style) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  // Wraps at the width the row gives instead of asking for the whole line.
  label->set_max_width_chars(1);
  styleLabel(*label, style);
  return label;
}

}  // namespace

ChoiceCard::ChoiceCard(const std::string& icon, const std::string& title,
                       const std::string& subtitle, bool highlighted, std::function<void()> onTap,
                       std::optional<std::string> note)
    : onTap_(std::move(onTap)), highlighted_(highlighted) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("choice-card");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_margin_start(14);
  row->set_margin_end(14);
  row->set_margin_top(14);
  row->set_margin_bottom(14);

  auto* iconOverlay = Gtk::make_managed<Gtk::Overlay>();
  iconBox_ = Gtk::make_managed<Gtk::DrawingArea>();
  iconBox_->set_name("choice-icon-box");
  iconBox_->set_size_request(kIconBox, kIconBox);
  // The handler captures the card; the drawing area is a descendant of the card and only paints
  // the background of the box, while the icon lies above it in the overlay.
  iconBox_->signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawIconBox(cr); });
  iconOverlay->add(*iconBox_);
  icon_ = Gtk::make_managed<MaterialIcon>(icon, kIconSize);
  iconOverlay->add_overlay(*icon_);
  iconOverlay->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*iconOverlay, Gtk::PACK_SHRINK);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->pack_start(*cardLabel(title, {.size = 15, .weight = 700}), Gtk::PACK_SHRINK);
  column->pack_start(*cardLabel(subtitle, {.size = 12.5, .color = kWhite.withOpacity(0.6)}),
                     Gtk::PACK_SHRINK);
  if (note) {
    auto* noteRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    noteRow->set_margin_top(2);
    auto* info = Gtk::make_managed<MaterialIcon>("info_outline", 14, kNoteColor);
    info->set_valign(Gtk::ALIGN_START);
    noteRow->pack_start(*info, Gtk::PACK_SHRINK);
    noteRow->pack_start(*cardLabel(*note, {.size = 12, .color = kNoteColor}),
                        Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*noteRow, Gtk::PACK_SHRINK);
  }
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  // onTap_ is set in the initializer list, so enabled() already gives its final answer here.
  if (enabled()) {
    auto* chevron = Gtk::make_managed<MaterialIcon>("chevron_right", 22);
    chevron->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
  }
  add(*row);

  // Starting at the value for the current state makes a highlighted card appear in its final look
  // instead of fading in. Both tweens must exist before showState() runs at the end of the
  // constructor, as it uses them without a check.
  activeTween_ = std::make_unique<FrameTween>(*this, kChangeMs, kLinear, active() ? 1.0 : 0.0,
                                              [this](double) { queue_draw(); });
  hoverTween_ = std::make_unique<FrameTween>(*this, kChangeMs, kLinear, 0.0,
                                             [this](double) { queue_draw(); });
  if (enabled()) {
    signal_clicked().connect([this] { runGuarded([this] { onTap_(); }); });
    // The event window exists only once the button is realized, and a new one is made at each
    // realize, so the cursor is set from the signal.
    signal_realize().connect(
        [this] { get_event_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
  } else {
    set_sensitive(false);
    set_opacity(kDisabledOpacity);
  }
  showState();
}

// Defined here because the header only declares FrameTween, and the unique_ptr members need the
// complete type to destroy it.
ChoiceCard::~ChoiceCard() = default;

void ChoiceCard::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  showState();
}

bool ChoiceCard::on_enter_notify_event(GdkEventCrossing* event) {
  hovered_ = true;
  showState();
  return Gtk::Button::on_enter_notify_event(event);
}

bool ChoiceCard::on_leave_notify_event(GdkEventCrossing* event) {
  // Leaving into a child of the card is still over the card.
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    hovered_ = false;
    showState();
  }
  return Gtk::Button::on_leave_notify_event(event);
}

// Brings the card in line with hovered_ and highlighted_, so both must be updated before the call.
// The tweens ease from where they are to the new target, while the icon colour and its box change
// with the next frame.
void ChoiceCard::showState() {
  activeTween_->animateTo(active() ? 1.0 : 0.0);
  hoverTween_->animateTo(hovered_ && enabled() ? 1.0 : 0.0);
  // The icon box carries the gradient only on a highlighted, enabled card.
  icon_->setColor(highlighted_ && enabled() ? kWhite : kBrandAccent);
  iconBox_->queue_draw();
  queue_draw();
}

bool ChoiceCard::drawIconBox(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = iconBox_->get_allocated_width();
  const double h = iconBox_->get_allocated_height();
  roundedRectPath(cr, 0, 0, w, h, 12);
  if (highlighted_ && enabled()) {
    auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
    for (size_t i = 0; i < kBrandGradient.size(); ++i) {
      const Rgba& c = kBrandGradient[i];
      // The stops are spread evenly from 0 to 1: three colours would sit at 0, 0.5 and 1. The
      // gradient needs at least two colours, or the divisor is 0.
      gradient->add_color_stop_rgba(double(i) / double(kBrandGradient.size() - 1), c.r, c.g, c.b,
                                    c.a);
    }
    cr->set_source(gradient);
  } else {
    setSource(cr, kBrandAccent.withOpacity(0.14));
  }
  cr->fill();
  // False lets the drawing go on after this handler.
  return false;
}

bool ChoiceCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double active = activeTween_->value();
  const double hover = hoverTween_->value();
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // The pointer strengthens the active look: the fill's opacity goes from 0.08 to 0.14 and the
  // border's from 0.45 to 0.8. A highlighted card without the pointer shows the lower values; at
  // hover = 0.5 they are 0.11 and 0.625.
  const Rgba activeFill = kBrandAccent.withOpacity(0.08 + (0.14 - 0.08) * hover);
  const Rgba activeBorder = kBrandAccent.withOpacity(0.45 + (0.8 - 0.45) * hover);
  // A 1-px border drawn on the pixel grid inside the allocation.
  roundedRectPath(cr, 0.5, 0.5, w - 1, h - 1, 16);
  // On a card that is not highlighted, both tweens run together when the pointer enters. With both
  // at 0.5, the border's opacity is halfway between 0.08 and 0.625, about 0.35.
  setSource(cr, mixed(kInactiveFill, activeFill, active));
  // Keeps the path, so the border below is stroked along the same outline.
  cr->fill_preserve();
  setSource(cr, mixed(kWhite.withOpacity(0.08), activeBorder, active));
  cr->set_line_width(1);
  cr->stroke();
  // The button's own drawing is not called, so the child has to be drawn here, after the fill that
  // would otherwise cover it.
  propagate_draw(*get_child(), cr);
  return true;
}

}  // namespace tandrel
