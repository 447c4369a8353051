#pragma once

#include <gtkmm/entry.h>

#include <functional>
#include <string>

namespace tandrel {

// The text box of a numeric row that panels update in place. It knows the
// text it last showed itself, so it can tell typed text apart, and which
// owner (the edited item) its callbacks currently belong to.
class ValueEntry : public Gtk::Entry {
 public:
  ValueEntry();

  // Shows a text the row chose (not typed).
  void showText(const std::string& text);
  // True while the box holds text the user typed since the row last showed
  // a text.
  bool edited() const { return get_text().raw() != shown_; }
  // Moves the keyboard focus to the window, so the box loses it.
  void releaseFocus();

  // Call before the row is given the new owner's value and callback. When
  // the owner changes while the box has focus with typed text, commit(text)
  // runs first, still bound to the previous owner, so text typed for one item
  // never reaches another.
  void switchOwner(const std::string& owner, const std::function<void(const std::string&)>& commit);

 private:
  std::string shown_;
  std::string owner_;
};

}  // namespace tandrel
