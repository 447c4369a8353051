#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/range.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <set>
#include <stdexcept>
#include <string>

#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel::testing {

template <class T>
T& named(Gtk::Widget& root, const std::string& name) {
  auto* widget = dynamic_cast<T*>(findWidgetByName(root, name));
  if (widget == nullptr) throw std::runtime_error("no widget " + name);
  return *widget;
}

inline bool mapped(Gtk::Widget& root, const std::string& name) {
  auto* widget = findWidgetByName(root, name);
  return widget != nullptr && widget->get_mapped();
}

// Focuses the entry in the active window, replaces its text and presses
// Enter (which leaves the entry).
inline void typeAndEnter(Gtk::Window& window, Gtk::Entry& entry, const std::string& text) {
  activateWindow(window);
  entry.grab_focus();
  settle();
  entry.set_text(text);
  entry.activate();
  settle();
}

// The widgets that hold the keyboard focus while Tab is pressed `steps`
// times from the window's first focusable widget.
inline std::set<Gtk::Widget*> tabStops(Gtk::Window& window, int steps) {
  activateWindow(window);
  settle();
  std::set<Gtk::Widget*> stops;
  for (int i = 0; i < steps; ++i) {
    tapKey(window, GDK_KEY_Tab);
    settle();
    if (Gtk::Widget* focus = window.get_focus()) stops.insert(focus);
  }
  return stops;
}

// Whether a Tab stop is the control or lies inside it.
inline bool reaches(const std::set<Gtk::Widget*>& stops, Gtk::Widget& control) {
  for (Gtk::Widget* stop : stops) {
    if (stop == &control || stop->is_ancestor(control)) return true;
  }
  return false;
}

// The range moved to the value as the user moves it (the "change-value"
// signal, which programmatic set_value skips).
inline void userSlides(Gtk::Range& range, double value) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(range.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

}  // namespace tandrel::testing
