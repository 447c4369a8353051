#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/provider.h"
#include "core/subscription.h"

namespace Gtk {
class ScrolledWindow;
}

namespace tandrel {

class AppLocalizations;
class Container;
class MaterialIcon;

// The selected section of the settings screen for this run: 0 at first,
// not stored.
struct SettingsSelection {
  int index = 0;
};
extern const Provider<std::shared_ptr<SettingsSelection>> settingsSelectionProvider;

// One section of the settings screen: its icon, its label and the builders
// of its cards, in order. A builder returns a managed widget.
struct SettingsSection {
  using CardBuilder = std::function<Gtk::Widget*(Container&)>;
  std::string icon;
  std::function<std::string(const AppLocalizations&)> label;
  std::vector<CardBuilder> cards;
};
// The sections in screen order.
std::vector<SettingsSection> settingsSections();

// A row of the settings screen's section list: icon, one-line label and the
// selected look.
class SettingsNavItem : public Gtk::Button {
 public:
  SettingsNavItem(const std::string& icon, const std::string& label, bool selected);
  void setSelected(bool selected);
  bool selected() const { return selected_; }

 private:
  bool selected_ = false;
  MaterialIcon* icon_;
  Gtk::Label label_;
};

// The route "/settings": the section list on the left and the selected
// section's cards in a centred scrolling column on the right.
class SettingsScreen : public Gtk::Box {
 public:
  static constexpr int kNavWidth = 260;
  static constexpr int kColumnMaxWidth = 820;

  explicit SettingsScreen(tandrel::Container& container);

  void select(int index);
  int selectedIndex() const { return selection_->index; }
  const std::vector<SettingsNavItem*>& navItems() const { return navItems_; }
  Gtk::ScrolledWindow* scroller() const { return scroller_; }

 private:
  void showSection();
  tandrel::Container& container_;
  std::shared_ptr<SettingsSelection> selection_;
  std::vector<SettingsSection> sections_;
  std::vector<SettingsNavItem*> navItems_;
  Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow* scroller_ = nullptr;
};

}  // namespace tandrel
