#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "editor/selection_menu_hints.h"

namespace Gtk {
class Menu;
class Widget;
}  // namespace Gtk

namespace tandrel {

// Where a menu opens: at the pointer of the event, else at a point of the
// screen (a zero-size rectangle there), else under the anchor.
struct MenuPlace {
  const GdkEvent* event = nullptr;
  std::optional<GdkPoint> root;
};

// Fills the anchor's menu of that key with the rows and pops it up. The
// menu is made once per anchor and goes with it; it keeps its row widgets
// while an opening has rows of the same names in the same order (only
// labels, hints, states, tooltips and actions are updated), else makes
// them anew. A row is its label, expanding, and its key hint in the
// secondary text colour, 34 px high; a divider is 16 px. A chosen row runs
// the action of the latest opening once the menu has closed, and only
// while the anchor still exists.
Gtk::Menu* popUpRowsMenu(Gtk::Widget& anchor, const char* key, const std::vector<MenuRow>& rows,
                         const MenuPlace& place);

// Makes the anchor's menu of that key with the rows ahead of its first
// opening, sized and realized, so that opening only positions and maps
// it. Nothing once the anchor has that menu.
void prepareRowsMenu(Gtk::Widget& anchor, const char* key, const std::vector<MenuRow>& rows);

}  // namespace tandrel
