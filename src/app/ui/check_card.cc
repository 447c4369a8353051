/*
 * Draws a selectable card by hand and turns pointer and keyboard input into one callback. Two
 * tweens drive the look, one for the selection and one for the pointer; each step queues a redraw,
 * and on_draw reads the current values of both. A tap by mouse or key only calls onTap_ and leaves
 * selected_ alone, so the owner has to answer with setSelected for the card to change.
 */
#include "app/ui/check_card.h"

#include <gtkmm/box.h>

#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/clickable_card.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"

namespace tandrel {
namespace {

constexpr double kCardRadius = 16;
constexpr Rgba kCardAmber = rgbHex(0xFFB020);

void setCardSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color) {
  cr->set_source_rgba(color.r, color.g, color.b, color.a);
}

}  // namespace

// The selection tween starts at its end value, so a card built as selected appears that way
// without animating. Its callback uses check_, which is set only in the body below; no animation
// may start before that.
CheckCard::CheckCard(const std::string& title, const std::string& subtitle, bool selected,
                     std::function<void()> onTap)
    : selected_(selected),
      onTap_(std::move(onTap)),
      title_(title),
      subtitle_(subtitle),
      selection_(*this, kAnimationMs, kEaseOutCubic, selected ? 1 : 0,
                 [this](double value) {
                   check_->set_opacity(value);
                   queue_draw();
                 }),
      hover_(*this, kAnimationMs, kEaseOutCubic, 0, [this](double) { queue_draw(); }) {
  set_name("check-card");
  set_app_paintable(true);
  set_visible_window(false);
  // With an invisible window placed above the child, pointer events over the labels and the icon
  // reach the card itself instead of being split among its children.
  set_above_child(true);
  set_size_request(kWidth, -1);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_can_focus(true);
  get_style_context()->add_class("check-card");

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->set_margin_start(16);
  row->set_margin_end(16);
  row->set_margin_top(14);
  row->set_margin_bottom(14);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  styleLabel(title_, {.size = 15, .weight = 700, .color = kWhite});
  styleLabel(subtitle_, {.size = 12, .weight = 400, .color = kWhite.withOpacity(0.54)});
  for (auto* label : {&title_, &subtitle_}) {
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
  }
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  check_ = Gtk::make_managed<MaterialIcon>("check_circle", 20, kBrandAccent);
  check_->set_valign(Gtk::ALIGN_CENTER);
  // Matches the tween's starting value; later changes come through the selection callback.
  check_->set_opacity(selected ? 1 : 0);
  row->pack_end(*check_, Gtk::PACK_SHRINK);
  add(*row);

  signal_realize().connect([this] {
    if (auto window = get_window()) {
      window->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
    }
  });
}

// The flag changes at once while the drawn amount follows over the animation, so selected() and
// selectedAmount() differ for a while. Setting the same state again starts no animation.
void CheckCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  selection_.animateTo(selected ? 1 : 0);
}

// Runs from 0.04 at rest to 0.08 under the pointer; halfway through the hover animation it is
// 0.06.
double CheckCard::unselectedFillOpacity() const { return 0.04 + 0.04 * hover_.value(); }

void CheckCard::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  hover_.animateTo(hovered ? 1 : 0);
}

bool CheckCard::on_enter_notify_event(GdkEventCrossing* event) {
  // Crossing into a child of the card is no new entry.
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(true);
  return false;
}

bool CheckCard::on_leave_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    setHovered(false);
    // Leaving the card drops the press, so dragging out, coming back and releasing is no tap.
    pressed_ = false;
  }
  return false;
}

bool CheckCard::on_button_press_event(GdkEventButton* event) {
  // On a double click GTK sends an extra event of its own type besides the two plain presses. It
  // is ignored here, so it does not count as a third press.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  pressed_ = true;
  return true;
}

// A tap needs a press that began on the card and a release within its bounds. The far edges are
// excluded: on a card 200 wide, x = 199.5 counts and x = 200 does not.
bool CheckCard::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !pressed_) return false;
  pressed_ = false;
  const auto allocation = get_allocation();
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < allocation.get_width() &&
                      event->y < allocation.get_height();
  if (inside && onTap_) onTap_();
  return true;
}

bool CheckCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double selected = selection_.value();

  // The unselected look, fading out as the selected one comes in.
  if (selected < 1) {
    cr->save();
    // The half pixel inset keeps the 1 px stroke, which lies half on each side of the path, within
    // the card. The 1.5 px outline below is inset by 0.75 for the same reason.
    roundedRectPath(cr, 0.5, 0.5, width - 1, height - 1, kCardRadius);
    // Both looks are weighted by the selection amount: at 0.25 without hover this fill has opacity
    // 0.04 * 0.75 = 0.03, while the accent outline has 0.25.
    setCardSource(cr, kWhite.withOpacity(unselectedFillOpacity() * (1 - selected)));
    cr->fill_preserve();
    setCardSource(cr, kWhite.withOpacity(0.08 * (1 - selected)));
    cr->set_line_width(1);
    cr->stroke();
    cr->restore();
  }
  if (selected > 0) {
    cr->save();
    roundedRectPath(cr, 0.75, 0.75, width - 1.5, height - 1.5, kCardRadius);
    auto gradient = Cairo::LinearGradient::create(0, 0, width, 0);
    gradient->add_color_stop_rgba(0, kBrandAccent.r, kBrandAccent.g, kBrandAccent.b,
                                  0.35 * selected);
    gradient->add_color_stop_rgba(1, kCardAmber.r, kCardAmber.g, kCardAmber.b, 0.15 * selected);
    cr->set_source(gradient);
    cr->fill_preserve();
    setCardSource(cr, kBrandAccent.withOpacity(selected));
    cr->set_line_width(1.5);
    cr->stroke();
    cr->restore();
  }
  // The children are drawn after the fills, so the texts and the check mark lie on top of them.
  const bool drawn = Gtk::EventBox::on_draw(cr);
  if (has_visible_focus()) get_style_context()->render_focus(cr, 1, 1, width - 2, height - 2);
  return drawn;
}

bool CheckCard::on_key_press_event(GdkEventKey* event) {
  // The mask leaves out lock keys such as Caps Lock, so they do not block the tap, while
  // Ctrl+Enter is passed on to the base class.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods == 0 && ClickableCard::isActivateKey(event->keyval) && has_focus()) {
    if (onTap_) onTap_();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

}  // namespace tandrel
