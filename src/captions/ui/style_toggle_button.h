#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace tandrel {

class MaterialIcon;

// A compact icon button (icon 18) with a tooltip that shows an on/off value:
// while on, the icon takes the primary colour and the background the primary
// colour at 18 %. Pressing it reports the opposite of the shown value.
class StyleToggleButton : public Gtk::Button {
 public:
  StyleToggleButton(const std::string& icon, const std::string& tooltip, bool value,
                    std::function<void(bool)> onChanged);

  void setValue(bool value);
  bool value() const { return value_; }
  void setOnChanged(std::function<void(bool)> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  bool value_;
  std::function<void(bool)> onChanged_;
  MaterialIcon* icon_;
};

}  // namespace tandrel
