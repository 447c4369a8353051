#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ui/choice_button_group.h"

namespace tandrel {

// A compact row of joined segments, one per value-label pair in the given
// order, of which one (or, when allowed, none) is chosen; no check mark.
// Choosing another segment calls onChosen with its value; the owner shows
// its new state with select().
template <class T>
class SegmentedChoice : public Gtk::Box {
 public:
  SegmentedChoice(const std::vector<std::pair<T, std::string>>& choices,
                  const std::optional<T>& selected, std::function<void(const T&)> onChosen)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), group_(std::move(onChosen)) {
    get_style_context()->add_class("linked");
    get_style_context()->add_class("segmented-choice");
    set_homogeneous(true);
    group_.select(selected);
    for (const auto& [value, label] : choices) pack_start(group_.add(value, label));
  }

  void select(const std::optional<T>& value) { group_.select(value); }
  const std::optional<T>& selected() const { return group_.selected(); }
  // Allows an empty choice: a click on the chosen segment clears it.
  void allowEmpty(std::function<void()> onCleared) { group_.setOnCleared(std::move(onCleared)); }
  void setOnChosen(std::function<void(const T&)> onChosen) {
    group_.setOnChosen(std::move(onChosen));
  }
  Gtk::ToggleButton* segmentOf(const T& value) const { return group_.buttonOf(value); }

 private:
  ChoiceButtonGroup<T> group_;
};

}  // namespace tandrel
