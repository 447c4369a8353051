/*
 * Opens the context menu of the editor's selection at a screen point, or makes it ahead of time,
 * from rows the editor state supplies. Both calls use one key on the anchor, so an opening refills
 * the prepared menu.
 */
#include "editor/ui/selection_context_menu.h"

#include <cmath>

#include "editor/editor_screen_state.h"
#include "editor/ui/rows_menu.h"

namespace tandrel {

namespace {

constexpr const char* kSelectionMenuKey = "tandrel-selection-menu";

}  // namespace

Gtk::Menu* showSelectionContextMenu(Gtk::Widget& anchor, EditorScreenState& state, double rootX,
                                    double rootY, bool mac) {
  const auto rows = state.selectionMenuRows(mac);
  if (rows.empty()) return nullptr;
  // Rounds to the nearest pixel: 100.6 becomes 101, where a plain cast would give 100.
  const GdkPoint at{static_cast<int>(std::lround(rootX)), static_cast<int>(std::lround(rootY))};
  return popUpRowsMenu(anchor, kSelectionMenuKey, rows, {.root = at});
}

void prepareSelectionContextMenu(Gtk::Widget& anchor, EditorScreenState& state, bool mac) {
  const auto rows = state.selectionMenuLayout(mac);
  if (!rows.empty()) prepareRowsMenu(anchor, kSelectionMenuKey, rows);
}

}  // namespace tandrel
