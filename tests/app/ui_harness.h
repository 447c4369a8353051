#pragma once

#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandrel::testing {

// Initializes GTK once for the test program (the tests run under Xvfb),
// points the assets at the source tree and applies the application theme.
// Aborts when there is no display.
void ensureGtk();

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

// Every widget inside root (root included) of type T, depth first.
template <class T>
std::vector<T*> findAll(Gtk::Widget& root);

void forEachWidget(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit);

template <class T>
std::vector<T*> findAll(Gtk::Widget& root) {
  std::vector<T*> found;
  forEachWidget(root, [&found](Gtk::Widget& widget) {
    if (auto* typed = dynamic_cast<T*>(&widget)) found.push_back(typed);
  });
  return found;
}

}  // namespace tandrel::testing
