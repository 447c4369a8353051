#include "editor/ui/add_delete_menu.h"

#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <utility>

#include "controls/ui/weak_widget.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr const char* kAddDeleteMenuKey = "tandrel-add-delete-menu";

Gtk::MenuItem* addDeleteEntry(const std::string& name, const std::string& text, Gtk::Widget& anchor,
                              std::function<void()> action) {
  auto* item = Gtk::make_managed<Gtk::MenuItem>(text);
  item->set_name(name);
  item->set_sensitive(static_cast<bool>(action));
  item->signal_activate().connect([weak = WeakWidget(anchor), action = std::move(action)] {
    Glib::signal_idle().connect_once([weak, action] {
      if (weak.get() != nullptr && action) action();
    });
  });
  return item;
}

}  // namespace

Gtk::Menu* showAddDeleteMenu(Gtk::Widget& anchor, const GdkEvent* event, std::function<void()> add,
                             std::function<void()> remove) {
  auto* menu = static_cast<Gtk::Menu*>(anchor.get_data(kAddDeleteMenuKey));
  if (menu == nullptr) {
    menu = Gtk::make_managed<Gtk::Menu>();
    menu->attach_to_widget(anchor);
    anchor.set_data(kAddDeleteMenuKey, menu);
  }
  for (Gtk::Widget* child : menu->get_children()) menu->remove(*child);
  const auto& texts = currentTexts();
  menu->append(*addDeleteEntry("menu-add", texts.add(), anchor, std::move(add)));
  menu->append(*addDeleteEntry("menu-delete", texts.deleteAction(), anchor, std::move(remove)));
  menu->show_all();
  if (event != nullptr) {
    menu->popup_at_pointer(event);
  } else {
    menu->popup_at_widget(&anchor, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  }
  return menu;
}

}  // namespace tandrel
