#pragma once

#include <array>
#include <vector>

#include "app/ui/settings_card.h"
#include "core/tool.h"

namespace tandrel {

// "External binaries": per program whether and where it was found, its
// version and whether the path is the user's, with "Reset" (only for a
// user's path) and "Choose…". Follows the tool locator, the override map and
// each program's version in place.
class ExternalProgramsCard : public SettingsCard {
 public:
  explicit ExternalProgramsCard(tandrel::Container& container);

  SettingsTile& row(Tool tool) { return *rows_[static_cast<int>(tool)].tile; }
  Gtk::Button& resetButton(Tool tool) { return *rows_[static_cast<int>(tool)].reset; }
  Gtk::Button& chooseButton(Tool tool) { return *rows_[static_cast<int>(tool)].choose; }

 private:
  struct Row {
    SettingsTile* tile = nullptr;
    Gtk::Button* reset = nullptr;
    Gtk::Button* choose = nullptr;
  };
  void show(Tool tool);

  tandrel::Container& container_;
  std::array<Row, kAllTools.size()> rows_;
  std::vector<Subscription> watching_;
};

}  // namespace tandrel
