#pragma once

#include "controls/shortcut_commands.h"

namespace Gtk {
class Menu;
class Widget;
}  // namespace Gtk

namespace tandrel {

class EditorScreenState;

// The selection's context menu at a point of the screen (root
// coordinates), attached to the anchor: the state's twenty rows with their
// key hints. Nothing without a primary selection (answers null).
Gtk::Menu* showSelectionContextMenu(Gtk::Widget& anchor, EditorScreenState& state, double rootX,
                                    double rootY, bool mac = kMacKeyboard);

// Makes that menu ahead of its first opening (rows, sizes, windows), so an
// opening only updates what the selection changes and maps it.
void prepareSelectionContextMenu(Gtk::Widget& anchor, EditorScreenState& state,
                                 bool mac = kMacKeyboard);

}  // namespace tandrel
