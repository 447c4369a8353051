/*
 * Turns an event box into a card that answers a primary click or an activating key through
 * onCardClicked(). A press on the card's own surface sets armed_, and the release that follows
 * takes that flag and goes through several checks before it counts. Tracked menus are held as
 * plain pointers, which each menu's destroy signal removes from the list. Unmapping resets the
 * armed press and closes the menus.
 */
#include "controls/ui/clickable_card.h"

#include <gtk/gtk.h>
#include <gtkmm/menu.h>

#include <algorithm>
#include <utility>

namespace tandrel {

ClickableCard::ClickableCard() {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_can_focus(true);
  get_style_context()->add_class("clickable-card");
}

bool ClickableCard::isActivateKey(unsigned keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter ||
         keyval == GDK_KEY_space || keyval == GDK_KEY_KP_Space;
}

ClickableCard::~ClickableCard() {
  // The menus can outlive this destructor's body, and their destroy handlers hold a raw pointer to
  // this card. Cutting them here keeps a later destroy from touching menus_ after it is gone.
  popDownMenus();
  for (Gtk::Menu* menu : menus_) g_signal_handlers_disconnect_by_data(menu->gobj(), this);
}

void ClickableCard::trackMenu(Gtk::Menu& menu) {
  menus_.push_back(&menu);
  // The menu is destroyed with its attach widget; forget it then.
  g_signal_connect(menu.gobj(), "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     auto& menus = static_cast<ClickableCard*>(self)->menus_;
                     menus.erase(std::remove_if(menus.begin(), menus.end(),
                                                [widget](Gtk::Menu* menu) {
                                                  return GTK_WIDGET(menu->gobj()) == widget;
                                                }),
                                 menus.end());
                   }),
                   this);
}

bool ClickableCard::menuShown() const {
  return std::any_of(menus_.begin(), menus_.end(),
                     [](const Gtk::Menu* menu) { return menu->get_visible(); });
}

bool ClickableCard::fromInnerButton(GdkEventButton* event) {
  GtkWidget* self = GTK_WIDGET(gobj());
  // Walks from the widget that received the event up to the card. A label or icon within a button
  // still counts as the button, because the walk meets the button before the card.
  for (GtkWidget* widget = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
       widget != nullptr && widget != self; widget = gtk_widget_get_parent(widget)) {
    if (GTK_IS_BUTTON(widget)) return true;
  }
  return false;
}

bool ClickableCard::on_button_press_event(GdkEventButton* event) {
  // A double click sends press, release, press, GDK_2BUTTON_PRESS, release. The type test disarms
  // the card at the fourth event, so the pair gives one click, not two.
  armed_ = event->button == 1 && event->type == GDK_BUTTON_PRESS && !fromInnerButton(event);
  // The press goes on to the parents (scrolling, drops) as before.
  return false;
}

bool ClickableCard::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  // The flag is cleared whatever the outcome, so one press can lead to at most one click.
  const bool armed = std::exchange(armed_, false);
  if (!armed || fromInnerButton(event) || menuShown()) return false;
  // A release outside the card after a press on it is no click.
  int originX = 0;
  int originY = 0;
  get_window()->get_origin(originX, originY);
  const auto allocation = get_allocation();
  double x = event->x_root - originX;
  double y = event->y_root - originY;
  // Without a window of its own the card shares its parent's window, whose origin was subtracted
  // above, so the card's offset in it must go too.
  if (!get_has_window()) {
    x -= allocation.get_x();
    y -= allocation.get_y();
  }
  if (x < 0 || y < 0 || x >= allocation.get_width() || y >= allocation.get_height()) return false;
  return onCardClicked();
}

bool ClickableCard::on_key_press_event(GdkEventKey* event) {
  // The default mask leaves out Caps Lock and Num Lock, so these do not block the keys. The focus
  // test ignores keys that bubble up from a focused control inside.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods == 0 && isActivateKey(event->keyval) && has_focus()) return onCardClicked();
  return Gtk::EventBox::on_key_press_event(event);
}

bool ClickableCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool drawn = Gtk::EventBox::on_draw(cr);
  if (has_visible_focus()) {
    get_style_context()->render_focus(cr, 1, 1, get_allocated_width() - 2,
                                      get_allocated_height() - 2);
  }
  return drawn;
}

bool ClickableCard::on_focus(Gtk::DirectionType direction) {
  // GTK keeps the focus of a focusable container on the container itself:
  // without this, a button inside the card could never get it from Tab.
  const bool tab = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_TAB_BACKWARD;
  const bool forward = direction == Gtk::DIR_TAB_FORWARD;
  Gtk::Widget* child = get_child();
  const bool onCard = has_focus();
  const bool inside = !onCard && get_focus_child() != nullptr;
  if (!tab || !child) {
    // The arrows move from card to card; inside, the controls go first.
    if (inside && child && child->child_focus(direction)) return true;
    if (onCard || inside) return false;
    grab_focus();
    return true;
  }
  if (inside) {
    if (child->child_focus(direction)) return true;
    if (forward) return false;
    grab_focus();
    return true;
  }
  // Tab on the card steps to its first control. Shift+Tab, or a card with no focusable control,
  // answers false and lets the focus leave.
  if (onCard) return forward && child->child_focus(direction);
  // Entering: forward onto the card, backward onto its last control.
  if (!forward && child->child_focus(direction)) return true;
  grab_focus();
  return true;
}

void ClickableCard::on_unmap() {
  // A release that comes after the card was hidden must not complete the old press.
  armed_ = false;
  popDownMenus();
  Gtk::EventBox::on_unmap();
}

void ClickableCard::popDownMenus() {
  for (Gtk::Menu* menu : menus_) {
    if (menu->get_visible()) menu->popdown();
  }
}

}  // namespace tandrel
