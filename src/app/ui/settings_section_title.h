#pragma once

#include <gtkmm/box.h>

#include <string>

namespace tandrel {

// A settings section's heading: the title (medium title text) taking the
// free width and the optional trailing button (managed; the row owns it),
// with 20 px above and 8 px below.
class SettingsSectionTitle : public Gtk::Box {
 public:
  explicit SettingsSectionTitle(const std::string& title, Gtk::Widget* trailing = nullptr);
};

}  // namespace tandrel
