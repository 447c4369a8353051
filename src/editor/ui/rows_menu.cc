#include "editor/ui/rows_menu.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <utility>

#include "controls/ui/weak_widget.h"

namespace tandrel {

namespace {

constexpr int kRowsMenuRowHeight = 34;
constexpr int kRowsMenuDividerHeight = 16;

Gtk::MenuItem* rowsMenuItem(const MenuRow& row, Gtk::Widget& anchor) {
  if (row.divider) {
    auto* divider = Gtk::make_managed<Gtk::SeparatorMenuItem>();
    divider->set_name(row.name);
    divider->set_size_request(-1, kRowsMenuDividerHeight);
    return divider;
  }
  auto* item = Gtk::make_managed<Gtk::MenuItem>();
  item->set_name(row.name);
  item->set_size_request(-1, kRowsMenuRowHeight);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
  auto* label = Gtk::make_managed<Gtk::Label>(row.label);
  label->set_xalign(0);
  label->set_name("menu-label");
  box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  if (!row.hint.empty()) {
    auto* hint = Gtk::make_managed<Gtk::Label>(row.hint);
    hint->set_name("menu-hint");
    hint->get_style_context()->add_class("menu-hint");
    box->pack_end(*hint, Gtk::PACK_SHRINK);
  }
  item->add(*box);
  item->set_sensitive(static_cast<bool>(row.action));
  if (!row.tooltip.empty()) item->set_tooltip_text(row.tooltip);
  item->signal_activate().connect([weak = WeakWidget(anchor), action = row.action] {
    Glib::signal_idle().connect_once([weak, action] {
      if (weak.get() != nullptr && action) action();
    });
  });
  return item;
}

}  // namespace

Gtk::Menu* popUpRowsMenu(Gtk::Widget& anchor, const char* key, const std::vector<MenuRow>& rows,
                         const MenuPlace& place) {
  auto* menu = static_cast<Gtk::Menu*>(anchor.get_data(key));
  if (menu == nullptr) {
    menu = Gtk::make_managed<Gtk::Menu>();
    menu->attach_to_widget(anchor);
    anchor.set_data(key, menu);
  }
  for (Gtk::Widget* child : menu->get_children()) menu->remove(*child);
  for (const MenuRow& row : rows) menu->append(*rowsMenuItem(row, anchor));
  menu->show_all();

  if (place.event != nullptr) {
    menu->popup_at_pointer(place.event);
    return menu;
  }
  Gtk::Widget* top = anchor.get_toplevel();
  const Glib::RefPtr<Gdk::Window> window =
      top != nullptr ? top->get_window() : Glib::RefPtr<Gdk::Window>();
  if (place.root && window) {
    int originX = 0;
    int originY = 0;
    window->get_origin(originX, originY);
    const Gdk::Rectangle at(place.root->x - originX, place.root->y - originY, 0, 0);
    menu->popup_at_rect(window, at, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  } else {
    menu->popup_at_widget(&anchor, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  }
  return menu;
}

}  // namespace tandrel
