#pragma once

#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ui/choice_button_group.h"

namespace tandrel {

// A wrapping set of rounded chips, one per value-label pair, of which at
// most one shows selected; a click on an unselected chip calls onChosen with
// its value (the owner shows the new state with select()); a click on the
// selected chip changes nothing. Extra chips that act rather than choose
// (addActionChip) sit after them.
template <class T>
class ChoiceChips : public Gtk::FlowBox {
 public:
  ChoiceChips(const std::vector<std::pair<T, std::string>>& choices,
              const std::optional<T>& selected, std::function<void(const T&)> onChosen,
              int spacing = 8)
      : group_(std::move(onChosen)) {
    get_style_context()->add_class("choice-chips");
    set_selection_mode(Gtk::SELECTION_NONE);
    set_homogeneous(false);
    set_column_spacing(guint(spacing));
    set_row_spacing(guint(spacing));
    set_min_children_per_line(1);
    set_max_children_per_line(32);
    set_valign(Gtk::ALIGN_START);
    group_.select(selected);
    for (const auto& [value, label] : choices) {
      Gtk::ToggleButton& chip = group_.add(value, label);
      chip.get_style_context()->add_class("choice-chip");
      addChild(chip);
    }
  }

  void select(const std::optional<T>& value) { group_.select(value); }
  const std::optional<T>& selected() const { return group_.selected(); }
  Gtk::ToggleButton* chipOf(const T& value) const { return group_.buttonOf(value); }
  void setLabel(const T& value, const std::string& label) {
    if (auto* chip = group_.buttonOf(value)) chip->set_label(label);
  }
  void setOnChosen(std::function<void(const T&)> onChosen) {
    group_.setOnChosen(std::move(onChosen));
  }

  // A chip that runs an action when clicked and never shows selected.
  Gtk::Button& addActionChip(const std::string& label, std::function<void()> action) {
    auto* chip = Gtk::make_managed<Gtk::Button>(label);
    chip->get_style_context()->add_class("choice-chip");
    chip->signal_clicked().connect(std::move(action));
    addChild(*chip);
    return *chip;
  }

 private:
  void addChild(Gtk::Widget& chip) {
    auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
    child->set_can_focus(false);
    child->add(chip);
    add(*child);
  }

  ChoiceButtonGroup<T> group_;
};

}  // namespace tandrel
