#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace tandrel {

// An inspector row at least 36 px high: the label in an 84 px column (small
// muted text, at most two lines), the control taking the free width, then an
// optional trailing part. Control and trailing are managed widgets the row
// owns.
class LabeledFieldRow : public Gtk::Box {
 public:
  explicit LabeledFieldRow(const std::string& label, Gtk::Widget* control = nullptr,
                           Gtk::Widget* trailing = nullptr);

  void setLabel(const std::string& label);
  const Gtk::Label& label() const { return label_; }

 protected:
  void setControl(Gtk::Widget& control);
  void setTrailing(Gtk::Widget& trailing);

 private:
  Gtk::Label label_;
};

}  // namespace tandrel
