#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

namespace tandrel {

class MaterialIcon;

// One entry of the navigation rail: the icon (outlined, filled when
// selected) with an optional badge over it, and the label on one line,
// scaled down to fit the rail and ellipsized beyond that. Updated in place.
class RailItem : public Gtk::Button {
 public:
  // The text width a label may take.
  static constexpr int kLabelWidth = 66;
  static constexpr double kLabelSize = 11;
  static constexpr double kSmallestLabelSize = 8;

  RailItem(const std::string& name, const std::string& icon);

  void setLabel(const std::string& label);
  void setSelected(bool selected);
  // Shown when above 0.
  void setBadge(int count);
  bool selected() const { return selected_; }
  const Gtk::Label& label() const { return label_; }

 private:
  void styleText();

  MaterialIcon* icon_;
  Gtk::Label label_;
  Gtk::Label badge_;
  std::string text_;
  double labelSize_ = kLabelSize;
  bool selected_ = false;
};

}  // namespace tandrel
