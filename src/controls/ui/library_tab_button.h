#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

class MaterialIcon;

// One tab of the library's tab strip: a column of the given width with 6
// above and below, the icon (20) and, 2 below it, the label in 10.5 px of
// at most two lines ending in an ellipsis. Selected, icon and label take the
// primary colour and a 2 px primary bottom border shows; unselected, they
// are muted and the border is transparent, so selecting never changes the
// size. A click, Enter or Space runs the action.
class LibraryTabButton : public Gtk::Button {
 public:
  LibraryTabButton(const std::string& icon, const std::string& label, bool selected, int width,
                   std::function<void()> onTap);

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  Gtk::Label& label() { return *label_; }

 private:
  std::function<void()> onTap_;
  bool selected_ = false;
  MaterialIcon* icon_;
  Gtk::Label* label_;
};

}  // namespace tandrel
