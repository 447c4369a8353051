#pragma once

#include <gtkmm/box.h>

#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

// A centred column for a page or list with nothing to show: a large icon,
// a title, a message, and an optional action (managed; the view owns it).
class EmptyStateView : public Gtk::Box {
 public:
  EmptyStateView(const std::string& icon, const std::string& title, const std::string& message,
                 Gtk::Widget* action = nullptr);

  // Changes the message in place.
  void setMessage(const std::string& message);
  std::string message() const;

 private:
  Gtk::Label* message_ = nullptr;
};

}  // namespace tandrel
