#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>

namespace tandrel {

// A row with an optional icon, a title, an optional subtitle and a small
// switch. A click on the row or on the switch reports the negated value;
// without onChanged the row and the switch are inert.
class ToggleRow : public Gtk::EventBox {
 public:
  ToggleRow(const std::string& title, std::optional<std::string> subtitle, bool value,
            std::function<void(bool)> onChanged, std::optional<std::string> icon = std::nullopt);

  void setValue(bool value);
  void setOnChanged(std::function<void(bool)> onChanged);
  bool value() const { return value_; }
  Gtk::Switch& toggle() { return switch_; }

 private:
  void report();

  bool value_;
  std::function<void(bool)> onChanged_;
  Gtk::Switch switch_;
  bool updating_ = false;
};

}  // namespace tandrel
