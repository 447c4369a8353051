#pragma once

#include <gtkmm/overlay.h>

#include <functional>
#include <string>

namespace Gtk {
class Label;
class ScrolledWindow;
class TextView;
}  // namespace Gtk

namespace tandrel {

// A framed text field of wrapped lines that grows with its text up to
// maxLines and scrolls beyond; the hint shows while it is empty. Tab moves
// the focus on.
class MultiLineField : public Gtk::Overlay {
 public:
  MultiLineField(const std::string& hint, int maxLines);

  std::string text() const;
  void setText(const std::string& text);
  // Called with the whole text on every change.
  void setOnChanged(std::function<void(const std::string&)> onChanged);
  Gtk::TextView& view() { return *view_; }

 private:
  Gtk::ScrolledWindow* scroller_;
  Gtk::TextView* view_;
  Gtk::Label* hint_;
  std::function<void(const std::string&)> onChanged_;
};

}  // namespace tandrel
