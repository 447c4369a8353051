#pragma once

#include <gtkmm/togglebutton.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// The single-choice rule of a row of toggle buttons, one per value: at most
// one is down; a click on another reports its value; a click on the one
// that is down raises it only when an empty choice is allowed (and reports
// that), else it stays down. select() changes the shown choice in place and
// reports nothing.
template <class T>
class ChoiceButtonGroup {
 public:
  using OnChosen = std::function<void(const T&)>;

  explicit ChoiceButtonGroup(OnChosen onChosen) : onChosen_(std::move(onChosen)) {}
  ChoiceButtonGroup(const ChoiceButtonGroup&) = delete;
  ChoiceButtonGroup& operator=(const ChoiceButtonGroup&) = delete;

  Gtk::ToggleButton& add(const T& value, const std::string& label) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(label);
    button->set_active(selected_ && *selected_ == value);
    button->signal_toggled().connect([this, index = buttons_.size()] { toggled(index); });
    buttons_.emplace_back(value, button);
    return *button;
  }

  void select(const std::optional<T>& value) {
    selected_ = value;
    updating_ = true;
    for (auto& [v, button] : buttons_) button->set_active(value && v == *value);
    updating_ = false;
  }
  const std::optional<T>& selected() const { return selected_; }

  void setOnChosen(OnChosen onChosen) { onChosen_ = std::move(onChosen); }
  // Set: a click on the chosen button clears the choice and calls this.
  void setOnCleared(std::function<void()> onCleared) { onCleared_ = std::move(onCleared); }

  // The button of a value, or none.
  Gtk::ToggleButton* buttonOf(const T& value) const {
    for (const auto& [v, button] : buttons_) {
      if (v == value) return button;
    }
    return nullptr;
  }
  const std::vector<std::pair<T, Gtk::ToggleButton*>>& buttons() const { return buttons_; }

 private:
  void toggled(std::size_t index) {
    if (updating_) return;
    auto& [value, button] = buttons_[index];
    if (button->get_active()) {
      const T chosen = value;
      select(chosen);
      if (onChosen_) onChosen_(chosen);
    } else if (onCleared_) {
      selected_.reset();
      onCleared_();
    } else {
      updating_ = true;
      button->set_active(true);
      updating_ = false;
    }
  }

  OnChosen onChosen_;
  std::function<void()> onCleared_;
  std::optional<T> selected_;
  std::vector<std::pair<T, Gtk::ToggleButton*>> buttons_;
  bool updating_ = false;
};

}  // namespace tandrel
