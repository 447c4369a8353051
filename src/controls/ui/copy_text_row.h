#pragma once

#include <gtkmm/frame.h>

#include <string>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

// A raised card with the label as its title, the text below it (selectable)
// and a copy button: the button puts the text on the clipboard and shows the
// localized "copied" message naming the label in the message bar.
class CopyTextRow : public Gtk::Frame {
 public:
  CopyTextRow(const std::string& label, const std::string& text);

  // Updates the texts in place; unchanged texts are not set again.
  void setTexts(const std::string& label, const std::string& text);
  const std::string& label() const { return label_; }
  const std::string& text() const { return text_; }
  Gtk::Button& copyButton() { return *copy_; }

 private:
  std::string label_;
  std::string text_;
  Gtk::Label* title_;
  Gtk::Label* body_;
  Gtk::Button* copy_;
};

}  // namespace tandrel
