#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// A compact chip showing an icon, the current label and a drop-down arrow;
// pressing it (or Enter, Space, Down while it has the focus) opens a menu
// of the options below it, the current one ticked. Choosing an entry
// reports its place. The typed form is OptionChooser.
class OptionChip : public Gtk::Button {
 public:
  OptionChip(const std::string& icon, const std::string& tooltip);
  ~OptionChip() override;

  // The entries in order, the ticked one and the chip's text.
  void setOptions(std::vector<std::string> labels, std::size_t current,
                  const std::string& currentLabel);
  void setOnSelected(std::function<void(std::size_t)> onSelected) {
    onSelected_ = std::move(onSelected);
  }
  const std::string& currentLabel() const { return currentLabel_; }
  std::size_t current() const { return current_; }
  // Opens the menu; it is shown until an entry is chosen or it is dismissed.
  void openMenu();
  Gtk::Menu* menu() { return menu_.get(); }

 protected:
  void on_clicked() override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  Gtk::Label label_;
  std::vector<std::string> labels_;
  std::size_t current_ = 0;
  std::string currentLabel_;
  std::function<void(std::size_t)> onSelected_;
  std::unique_ptr<Gtk::Menu> menu_;
};

// The chip over values of T: options in the given order with their labels.
template <class T>
class OptionChooser : public OptionChip {
 public:
  OptionChooser(const std::string& icon, const std::string& tooltip,
                std::function<void(const T&)> onSelected)
      : OptionChip(icon, tooltip) {
    setOnSelected([this, onSelected = std::move(onSelected)](std::size_t index) {
      if (index < values_.size() && onSelected) onSelected(values_[index]);
    });
  }

  void setOptions(const std::vector<std::pair<T, std::string>>& options, const T& current,
                  const std::string& currentLabel) {
    values_.clear();
    std::vector<std::string> labels;
    std::size_t index = 0;
    for (std::size_t i = 0; i < options.size(); ++i) {
      values_.push_back(options[i].first);
      labels.push_back(options[i].second);
      if (options[i].first == current) index = i;
    }
    OptionChip::setOptions(std::move(labels), index, currentLabel);
  }

 private:
  std::vector<T> values_;
};

}  // namespace tandrel
