#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// The untyped part of LabeledDropdown: a 32 px rounded box holding a
// dropdown of labels, placed as the control of a LabeledFieldRow when the
// label is not empty. Choosing an entry reports its index.
class DropdownBox : public Gtk::Box {
 public:
  DropdownBox(const std::string& label, std::function<void(int index)> onChosen);

  void setLabels(const std::vector<std::string>& labels, int active);
  void setActive(int active);
  Gtk::ComboBoxText& combo() { return combo_; }

 private:
  Gtk::ComboBoxText combo_;
  std::function<void(int)> onChosen_;
  bool updating_ = false;
};

// A labelled dropdown of values of T (compared with ==), updated in place.
template <class T>
class LabeledDropdown : public DropdownBox {
 public:
  using Options = std::vector<std::pair<T, std::string>>;

  LabeledDropdown(const std::string& label, T value, Options options,
                  std::function<void(T)> onChanged)
      : DropdownBox(label, [this](int index) { chosen(index); }),
        value_(std::move(value)),
        options_(std::move(options)),
        onChanged_(std::move(onChanged)) {
    showOptions();
  }

  void setValue(T value) {
    value_ = std::move(value);
    setActive(indexOf(value_));
  }
  void setOptions(Options options) {
    options_ = std::move(options);
    showOptions();
  }
  void setOnChanged(std::function<void(T)> onChanged) { onChanged_ = std::move(onChanged); }

 private:
  int indexOf(const T& value) const {
    for (std::size_t i = 0; i < options_.size(); ++i) {
      if (options_[i].first == value) return static_cast<int>(i);
    }
    return -1;
  }
  void showOptions() {
    std::vector<std::string> labels;
    labels.reserve(options_.size());
    for (const auto& option : options_) labels.push_back(option.second);
    setLabels(labels, indexOf(value_));
  }
  void chosen(int index) {
    // No entry chosen (the list was emptied): nothing to report.
    if (index < 0 || index >= static_cast<int>(options_.size()) || !onChanged_) return;
    onChanged_(options_[index].first);
  }

  T value_;
  Options options_;
  std::function<void(T)> onChanged_;
};

}  // namespace tandrel
