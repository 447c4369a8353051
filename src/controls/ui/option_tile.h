#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace tandrel {

// One choice of a dialog that offers a few ways to go on: a flat rounded
// panel with the icon, the title over the muted subtitle (both wrap) and a
// chevron at the end. A click or activation anywhere runs the action.
class OptionTile : public Gtk::Button {
 public:
  OptionTile(const std::string& icon, const std::string& title, const std::string& subtitle,
             std::function<void()> onTap);

 private:
  std::function<void()> onTap_;
};

}  // namespace tandrel
