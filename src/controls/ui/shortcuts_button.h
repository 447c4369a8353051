#pragma once

#include <gtkmm/button.h>

namespace tandrel {

// The top-bar button that opens the command palette of the nearest
// shortcut scope; its tooltip names the palette's key.
class ShortcutsButton : public Gtk::Button {
 public:
  ShortcutsButton();
};

}  // namespace tandrel
