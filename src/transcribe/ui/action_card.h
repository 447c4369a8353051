#pragma once

#include <gtkmm/box.h>

#include <string>

namespace tandrel {

// A card 12 px below what precedes it: the icon, a 12-px gap, the title over
// the subtitle taking the free width, and the trailing view; under that row,
// after 12 px, the optional bottom view stretched to the card's width. The
// trailing and bottom views are managed; the card owns them.
class ActionCard : public Gtk::Box {
 public:
  ActionCard(const std::string& icon, const std::string& title, const std::string& subtitle,
             Gtk::Widget& trailing, Gtk::Widget* bottom = nullptr);
};

}  // namespace tandrel
