#include "controls/ui/clickable_card.h"

#include <gtk/gtk.h>
#include <gtkmm/menu.h>

#include <algorithm>
#include <utility>

namespace tandrel {

ClickableCard::ClickableCard() { add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK); }

ClickableCard::~ClickableCard() {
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
  for (GtkWidget* widget = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
       widget != nullptr && widget != self; widget = gtk_widget_get_parent(widget)) {
    if (GTK_IS_BUTTON(widget)) return true;
  }
  return false;
}

bool ClickableCard::on_button_press_event(GdkEventButton* event) {
  armed_ = event->button == 1 && event->type == GDK_BUTTON_PRESS && !fromInnerButton(event);
  // The press goes on to the parents (scrolling, drops) as before.
  return false;
}

bool ClickableCard::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1) return false;
  const bool armed = std::exchange(armed_, false);
  if (!armed || fromInnerButton(event) || menuShown()) return false;
  // A release outside the card after a press on it is no click.
  int originX = 0;
  int originY = 0;
  get_window()->get_origin(originX, originY);
  const auto allocation = get_allocation();
  double x = event->x_root - originX;
  double y = event->y_root - originY;
  if (!get_has_window()) {
    x -= allocation.get_x();
    y -= allocation.get_y();
  }
  if (x < 0 || y < 0 || x >= allocation.get_width() || y >= allocation.get_height()) return false;
  return onCardClicked();
}

void ClickableCard::on_unmap() {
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
