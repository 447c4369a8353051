#pragma once

#include <gtkmm/window.h>

#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandrel::testing {

// Initializes GTK once for the test program (the tests run under Xvfb),
// points the assets at the source tree and applies the application theme.
void ensureThemedGtk();

// Delivers a key event to the window as the X server would: the key code
// of the key value in the current keymap, the produced key value and the
// modifier state (GdkModifierType bits).
void sendKey(Gtk::Window& window, unsigned keyval, unsigned state, bool press = true);
// A press and its release.
void tapKey(Gtk::Window& window, unsigned keyval, unsigned state = 0);

// Iterates the main loop for about the given time.
void pumpFor(int ms);

// A toplevel window for one test; destroyed with the object.
class TestWindow {
 public:
  explicit TestWindow(int width = 480, int height = 360);
  ~TestWindow();

  Gtk::Window& window() { return window_; }
  // Puts the widget (managed) into the window, shows everything and waits
  // until the window has been drawn.
  void show(Gtk::Widget& child);
  // Saves the window's pixels as artifacts/<name>.png below the working
  // folder and returns the file.
  std::filesystem::path screenshot(const std::string& name);

 private:
  Gtk::Window window_;
};

}  // namespace tandrel::testing
