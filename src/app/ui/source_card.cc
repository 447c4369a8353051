/*
 * Draws a clickable card on its parent's window and raises it a little while the pointer is on it.
 * Crossing events go to setHovered, which switches the style class and starts a frame tick; the
 * tick moves lift_ towards the end value for the current hover, and on_draw shifts the drawing by
 * it. Clicks and activating keys meet in activate. The rise leaves the allocation alone, so
 * on_size_allocate widens the clip for what is drawn outside it.
 */
#include "app/ui/source_card.h"

#include <gdkmm/cursor.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/window.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "controls/ui/clickable_card.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/spacing.h"

namespace tandrel {
namespace {

constexpr double kSourceCardLift = 2;
constexpr double kSourceCardLiftUs = 180'000;

}  // namespace

SourceCard::SourceCard(const std::string& icon, const std::string& title,
                       const std::string& description, std::function<void()> action, bool primary)
    : action_(std::move(action)), primary_(primary) {
  set_name("source-card");
  auto style = get_style_context();
  style->add_class("source-card");
  if (primary_) style->add_class("primary");
  // Without a window of its own: the glow is drawn beyond the card's edge,
  // where a window of its own would cut it square.
  set_visible_window(false);
  set_can_focus(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_size_request(-1, 168);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_border_width(spacing::kXl);
  auto* square = Gtk::make_managed<Gtk::Box>();
  square->get_style_context()->add_class("source-card-icon");
  square->set_size_request(44, 44);
  square->set_halign(Gtk::ALIGN_START);
  auto* glyph = Gtk::make_managed<MaterialIcon>(icon, 22);
  glyph->set_halign(Gtk::ALIGN_CENTER);
  glyph->set_valign(Gtk::ALIGN_CENTER);
  square->set_center_widget(*glyph);
  column->pack_start(*square, Gtk::PACK_SHRINK);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_name("source-card-title");
  heading->get_style_context()->add_class("source-card-title");
  heading->set_xalign(0);
  heading->set_margin_top(28);
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* text = Gtk::make_managed<Gtk::Label>(description);
  text->get_style_context()->add_class("body-small");
  text->set_xalign(0);
  text->set_margin_top(4);
  text->set_line_wrap(true);
  text->set_lines(2);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps a long description from asking for a wide card; the text wraps in the width the column
  // is given.
  text->set_max_width_chars(1);
  column->pack_start(*text, Gtk::PACK_SHRINK);
  add(*column);
}

void SourceCard::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  if (hovered_) {
    get_style_context()->add_class("hovered");
  } else {
    get_style_context()->remove_class("hovered");
  }
  // The rise eases in step with the theme's 180 ms transition of the look.
  // It is drawn, not laid out: a moved allocation would move the card's
  // input window away from a pointer on its bottom edge and flicker.
  liftFrom_ = lift_;
  liftStartUs_ = -1;
  // A running tick is reused, since it reads hovered_ anew on each frame. An unmapped card gets no
  // tick and takes its end value at once.
  if (liftTick_ || !get_mapped()) {
    if (!get_mapped()) lift_ = hovered_ ? kSourceCardLift : 0;
    return;
  }
  liftTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const std::int64_t now = clock->get_frame_time();
    if (liftStartUs_ < 0) liftStartUs_ = now;
    const double t = std::min(1.0, double(now - liftStartUs_) / kSourceCardLiftUs);
    // Ease-out cubic: halfway through the time, t = 0.5 gives 0.875, so a rise from 0 has already
    // reached 1.75 of its 2 px.
    const double eased = 1 - (1 - t) * (1 - t) * (1 - t);
    const double target = hovered_ ? kSourceCardLift : 0;
    lift_ = t < 1 ? liftFrom_ + (target - liftFrom_) * eased : target;
    queue_draw();
    if (t < 1) return true;
    liftTick_ = 0;
    return false;
  });
}

// Ends a running ease at its end value, so the card is not left partly raised when it is mapped
// again.
void SourceCard::on_unmap() {
  if (liftTick_) remove_tick_callback(liftTick_);
  liftTick_ = 0;
  lift_ = hovered_ ? kSourceCardLift : 0;
  Gtk::EventBox::on_unmap();
}

void SourceCard::activate() {
  if (action_) action_();
}

bool SourceCard::on_enter_notify_event(GdkEventCrossing* event) {
  // An inferior crossing is a move between the card's window and a window inside it; the pointer
  // is still on the card.
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(true);
  return false;
}

bool SourceCard::on_leave_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
  return false;
}

bool SourceCard::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  activate();
  return true;
}

bool SourceCard::on_key_press_event(GdkEventKey* event) {
  // The mask drops lock keys such as Caps Lock, so Enter still works with them on, while
  // Ctrl+Enter is passed on.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods == 0 && ClickableCard::isActivateKey(event->keyval) && has_focus()) {
    activate();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

bool SourceCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The surface, its outline and its glow, then the content.
  const auto style = get_style_context();
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  cr->translate(0, -lift_);
  style->render_background(cr, 0, 0, width, height);
  style->render_frame(cr, 0, 0, width, height);
  const bool drawn = Gtk::EventBox::on_draw(cr);
  if (has_visible_focus()) style->render_focus(cr, 1, 1, width - 2, height - 2);
  return drawn;
}

void SourceCard::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  // Room for the glow: 28 of blur around the card, 10 further down, and the
  // rise above.
  constexpr int kGlow = 28;
  constexpr int kGlowDrop = 10;
  constexpr int kRise = 2;
  // A 200 by 168 card at (100, 100) gets a clip of 256 by 236 at (72, 70). The base call must come
  // first, because setting the allocation resets the clip.
  Gtk::Allocation clip(allocation.get_x() - kGlow, allocation.get_y() - kGlow - kRise,
                       allocation.get_width() + 2 * kGlow,
                       allocation.get_height() + 2 * kGlow + kGlowDrop + kRise);
  set_clip(clip);
}

void SourceCard::on_realize() {
  Gtk::EventBox::on_realize();
  // The pointer cursor on the card's input window (the card draws on its
  // parent's window).
  GdkWindow* parent = get_window() ? get_window()->gobj() : nullptr;
  if (!parent) return;
  auto cursor = Gdk::Cursor::create(get_display(), "pointer");
  // The parent's window can hold the input windows of other widgets too; the user data tells which
  // belong to this card.
  for (GList* child = gdk_window_peek_children(parent); child; child = child->next) {
    auto* window = static_cast<GdkWindow*>(child->data);
    gpointer owner = nullptr;
    gdk_window_get_user_data(window, &owner);
    if (owner == gobj()) gdk_window_set_cursor(window, cursor->gobj());
  }
}

}  // namespace tandrel
