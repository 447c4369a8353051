#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

class MaterialIcon;

// A 36-px button with the icon (16 px), a 6-px gap and the label (13 px,
// weight 700, ellipsized). Primary: the brand gradient with white content;
// otherwise an accent tint and outline with accent content. Without an
// action it gives no press feedback and does nothing. An empty icon name
// leaves the label alone. A button that leads
// onwards may put its icon after the label.
class AccentButton : public Gtk::Button {
 public:
  AccentButton(const std::string& label, const std::string& icon,
               std::function<void()> onPressed = {}, bool primary = true,
               bool iconAfterLabel = false);

  bool primary() const { return primary_; }
  void setLabel(const std::string& label);
  void setIcon(const std::string& icon);
  std::string label() const;
  const std::string& icon() const;

 private:
  bool primary_;
  MaterialIcon* icon_;
  Gtk::Label* text_;
};

}  // namespace tandrel
