/*
 * Builds the rows of a small add and delete menu, moves the callbacks into them and leaves the
 * opening to popUpRowsMenu.
 */
#include "editor/ui/add_delete_menu.h"

#include <gtkmm/widget.h>

#include <utility>
#include <vector>

#include "editor/ui/rows_menu.h"
#include "l10n/current_texts.h"

namespace tandrel {

Gtk::Menu* showAddDeleteMenu(Gtk::Widget& anchor, const GdkEvent* event, std::function<void()> add,
                             std::function<void()> remove) {
  // The card's own keys (Delete, Backspace) act on it from now on.
  if (anchor.get_can_focus()) anchor.grab_focus();
  const auto& texts = currentTexts();
  std::vector<MenuRow> rows;
  // The test has to come before the move, as a moved-from std::function is left in an unspecified
  // state.
  if (add) rows.push_back({"menu-add", texts.add(), "", std::move(add)});
  rows.push_back({"menu-delete", texts.deleteAction(), "", std::move(remove)});
  return popUpRowsMenu(anchor, "tandrel-add-delete-menu", rows, {.event = event});
}

}  // namespace tandrel
