/*
 * Opens row menus that belong to an anchor widget and are reused between openings. Both entry
 * points look the menu up by its key, stored on the anchor, and fill it; filling either patches
 * the present rows or makes new ones, depending on their shape. The list of shown rows is the
 * shared state: it remembers what each widget displays and holds the action an activated item
 * looks up. Preparing fills and lays out the menu without popping it up; popping up fills it again
 * before choosing a place.
 */
#include "editor/ui/rows_menu.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <string>
#include <utility>

#include "controls/ui/weak_widget.h"

namespace tandrel {

namespace {

constexpr int kRowsMenuRowHeight = 34;
constexpr int kRowsMenuDividerHeight = 16;

// A menu that keeps its row widgets. An opening with rows of the same
// names, in the same order and with hints in the same places, only updates
// what changed (labels, hints, states, tooltips) and takes the new actions:
// nothing is made, styled or measured again. Other rows are made anew.
class KeptRowsMenu : public Gtk::Menu {
 public:
  void fill(Gtk::Widget& anchor, const std::vector<MenuRow>& rows) {
    if (!sameShape(rows)) {
      rebuild(anchor, rows);
      return;
    }
    // Equal shape includes equal length, so one index walks both lists.
    for (std::size_t i = 0; i < rows.size(); ++i) update(shown_[i], rows[i]);
  }

 private:
  struct ShownRow {
    std::string name;
    bool divider = false;
    Gtk::MenuItem* item = nullptr;
    Gtk::Label* label = nullptr;
    Gtk::Label* hint = nullptr;
    std::string labelText;
    std::string hintText;
    std::string tooltip;
    std::function<void()> action;
  };

  // A hint that comes or goes cannot be patched in place, because the hint label exists only in
  // rows made with one. Changed hint text on a row that already has a hint still counts as the
  // same shape.
  bool sameShape(const std::vector<MenuRow>& rows) const {
    if (rows.size() != shown_.size()) return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ShownRow& shown = shown_[i];
      if (rows[i].name != shown.name || rows[i].divider != shown.divider ||
          rows[i].hint.empty() != (shown.hint == nullptr)) {
        return false;
      }
    }
    return true;
  }

  void rebuild(Gtk::Widget& anchor, const std::vector<MenuRow>& rows) {
    // The rows are managed, so taking them out of the menu destroys them. shown_ is emptied along
    // with them, or it would keep pointers to dead widgets.
    for (Gtk::Widget* child : get_children()) remove(*child);
    shown_.clear();
    shown_.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      shown_.push_back(make(anchor, rows[i], i));
      append(*shown_.back().item);
    }
    show_all();
  }

  // The index must be the row's place in shown_, since the activate handler finds its action
  // there.
  ShownRow make(Gtk::Widget& anchor, const MenuRow& row, std::size_t index) {
    ShownRow shown{.name = row.name, .divider = row.divider};
    if (row.divider) {
      auto* divider = Gtk::make_managed<Gtk::SeparatorMenuItem>();
      divider->set_name(row.name);
      divider->set_size_request(-1, kRowsMenuDividerHeight);
      shown.item = divider;
      return shown;
    }
    auto* item = Gtk::make_managed<Gtk::MenuItem>();
    item->set_name(row.name);
    item->set_size_request(-1, kRowsMenuRowHeight);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
    shown.label = Gtk::make_managed<Gtk::Label>(row.label);
    shown.label->set_xalign(0);
    shown.label->set_name("menu-label");
    shown.labelText = row.label;
    box->pack_start(*shown.label, Gtk::PACK_EXPAND_WIDGET);
    if (!row.hint.empty()) {
      shown.hint = Gtk::make_managed<Gtk::Label>(row.hint);
      shown.hint->set_name("menu-hint");
      shown.hint->get_style_context()->add_class("menu-hint");
      shown.hintText = row.hint;
      box->pack_end(*shown.hint, Gtk::PACK_SHRINK);
    }
    item->add(*box);
    // A row without an action stays visible but cannot be chosen.
    item->set_sensitive(static_cast<bool>(row.action));
    if (!row.tooltip.empty()) item->set_tooltip_text(row.tooltip);
    shown.tooltip = row.tooltip;
    shown.action = row.action;
    // The action of the latest opening, run once the menu has closed.
    item->signal_activate().connect([this, index, weak = WeakWidget(anchor)] {
      if (index >= shown_.size()) return;
      // The idle callback takes its own copy of the action, so a refill before it runs does not
      // change what was chosen. The anchor is checked when the callback runs, as it may have been
      // destroyed since the click.
      Glib::signal_idle().connect_once([weak, action = shown_[index].action] {
        if (weak.get() != nullptr && action) action();
      });
    });
    shown.item = item;
    return shown;
  }

  static void update(ShownRow& shown, const MenuRow& row) {
    // A divider has no label widget, so it must leave before the label is touched.
    if (shown.divider) return;
    if (shown.labelText != row.label) {
      shown.label->set_text(row.label);
      shown.labelText = row.label;
    }
    if (shown.hint != nullptr && shown.hintText != row.hint) {
      shown.hint->set_text(row.hint);
      shown.hintText = row.hint;
    }
    const bool enabled = static_cast<bool>(row.action);
    if (shown.item->get_sensitive() != enabled) shown.item->set_sensitive(enabled);
    if (shown.tooltip != row.tooltip) {
      // The C function accepts null, which removes the tooltip.
      gtk_widget_set_tooltip_text(GTK_WIDGET(shown.item->gobj()),
                                  row.tooltip.empty() ? nullptr : row.tooltip.c_str());
      shown.tooltip = row.tooltip;
    }
    // Functions cannot be compared, so the action is replaced on every update.
    shown.action = row.action;
  }

  std::vector<ShownRow> shown_;
};

// The anchor's menu of that key, made on first use.
KeptRowsMenu& rowsMenuOf(Gtk::Widget& anchor, const char* key) {
  // The stored pointer went in as a KeptRowsMenu and must come out as the same type; storing it as
  // a base class would make this cast wrong.
  auto* menu = static_cast<KeptRowsMenu*>(anchor.get_data(key));
  if (menu == nullptr) {
    menu = Gtk::make_managed<KeptRowsMenu>();
    menu->attach_to_widget(anchor);
    anchor.set_data(key, menu);
  }
  return *menu;
}

}  // namespace

void prepareRowsMenu(Gtk::Widget& anchor, const char* key, const std::vector<MenuRow>& rows) {
  // A menu opened already has its rows.
  if (anchor.get_data(key) != nullptr) return;
  KeptRowsMenu& menu = rowsMenuOf(anchor, key);
  menu.fill(anchor, rows);
  // The rows realized (their windows made), styled, measured and laid out
  // in the hidden popup window: an opening then positions and maps it.
  menu.show();
  for (Gtk::Widget* child : menu.get_children()) gtk_widget_realize(child->gobj());
  // A widget with no parent answers itself as its toplevel, so the menu is told apart from a real
  // popup window.
  if (Gtk::Widget* popup = menu.get_toplevel(); popup != nullptr && popup != &menu) {
    Gtk::Requisition least;
    Gtk::Requisition natural;
    popup->get_preferred_size(least, natural);
    Gtk::Allocation at(0, 0, natural.width, natural.height);
    popup->size_allocate(at);
  }
}

Gtk::Menu* popUpRowsMenu(Gtk::Widget& anchor, const char* key, const std::vector<MenuRow>& rows,
                         const MenuPlace& place) {
  KeptRowsMenu* menu = &rowsMenuOf(anchor, key);
  menu->fill(anchor, rows);

  // An event takes precedence, even when a root point is given too.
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
    // The rectangle is relative to the toplevel's window, so the window's origin is taken off: a
    // root x of 500 with the window at 120 gives 380.
    const Gdk::Rectangle at(place.root->x - originX, place.root->y - originY, 0, 0);
    menu->popup_at_rect(window, at, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  } else {
    // Also reached when a root point was given but the anchor's toplevel has no window yet.
    menu->popup_at_widget(&anchor, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  }
  return menu;
}

}  // namespace tandrel
