#pragma once

#include <memory>

namespace Gtk {
class Widget;
}

namespace tandrel {

// A weak reference to a widget, for completions that may run after it is
// gone. Copies share the reference. Main thread only.
class WeakWidget {
 public:
  explicit WeakWidget(Gtk::Widget& widget);

  // The widget, or null once it was destroyed.
  Gtk::Widget* get() const;
  // The widget still exists and is inside a toplevel window.
  bool mounted() const;

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

}  // namespace tandrel
