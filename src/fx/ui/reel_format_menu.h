#pragma once

#include <gtkmm/menubutton.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "fx/reel_format.h"

namespace Gtk {
class Label;
class Menu;
class MenuItem;
}  // namespace Gtk

namespace tandrel {

class MaterialIcon;
class TimelineController;

// The editor's format button: the reel's aspect and output size, and a menu
// of the four aspects and the six reframe modes (a check on the current
// ones). A choice commits the reel as one undo step. Compact: an icon
// button with the text as its tooltip. Follows the controller in place; the
// controller outlives the button. The menu's entries are made when it first
// opens (or is first asked for).
class ReelFormatMenu : public Gtk::MenuButton {
 public:
  ReelFormatMenu(TimelineController& controller, bool compact);
  ~ReelFormatMenu() override;

  Gtk::Menu& menu();
  Gtk::MenuItem& aspectItem(ReelAspect aspect);
  Gtk::MenuItem& modeItem(ReframeMode mode);
  // The button's text ("9:16 • 1080×1920").
  std::string text() const;

 protected:
  void on_toggled() override;

 private:
  void fillMenu();
  void refresh();

  TimelineController& controller_;
  bool compact_;
  uint64_t listener_ = 0;
  MaterialIcon* icon_ = nullptr;
  Gtk::Label* label_ = nullptr;
  Gtk::Menu* menu_ = nullptr;
  bool menuFilled_ = false;
  // What refresh() last showed: a commit that changes neither sets nothing
  // (a label's or tooltip's text set again lays the bar out again and asks
  // the window system where the pointer is).
  std::optional<std::pair<ReelAspect, ReframeMode>> shown_;
  std::array<Gtk::MenuItem*, kReelFormatAspects.size()> aspectItems_{};
  std::array<MaterialIcon*, kReelFormatAspects.size()> aspectIcons_{};
  std::array<Gtk::MenuItem*, kReelFormatModes.size()> modeItems_{};
  std::array<MaterialIcon*, kReelFormatModes.size()> modeIcons_{};
};

}  // namespace tandrel
