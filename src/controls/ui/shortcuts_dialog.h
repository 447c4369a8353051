#pragma once

#include <gtkmm/dialog.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/shortcut_commands.h"

namespace Gtk {
class Box;
}

namespace tandrel {

// The read-only list of keyboard commands with their keys, grouped, for one
// scope or for every scope. Modal; deletes itself when closed.
class ShortcutsDialog : public Gtk::Dialog {
 public:
  static constexpr int kContentWidth = 520;

  ShortcutsDialog(Gtk::Widget& context, std::optional<ShortcutScope> scope);
  ~ShortcutsDialog() override;

  // "Keyboard shortcuts", followed by " · " and the scope's label.
  const std::string& heading() const { return heading_; }
  Gtk::Box& content() { return *content_; }

 private:
  std::string heading_;
  Gtk::Box* content_;
  bool open_ = true;
};

// Adds, for each group in order, a heading and one row per command of the
// list in that group (title and up to three key chips); empty groups are
// left out.
void addShortcutSections(Gtk::Box& box, const std::vector<const ShortcutCommand*>& commands,
                         const AppLocalizations& texts, bool mac);

// Shows the shortcut list over the context.
ShortcutsDialog* showShortcutsDialog(Gtk::Widget& context,
                                     std::optional<ShortcutScope> scope = std::nullopt);

}  // namespace tandrel
