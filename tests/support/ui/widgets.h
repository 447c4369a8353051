#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandrel::testing {

// Initialises GTK and gtkmm once; throws when there is no display.
void ensureGtk();
// A member to declare first in a fixture whose other members are widgets.
struct GtkReady {
  GtkReady() { ensureGtk(); }
};

// Every widget below root (root included) that is a T, in depth-first order.
std::vector<Gtk::Widget*> allWidgets(Gtk::Widget& root);
template <class T>
std::vector<T*> findWidgets(Gtk::Widget& root) {
  std::vector<T*> found;
  for (Gtk::Widget* w : allWidgets(root)) {
    if (auto* t = dynamic_cast<T*>(w)) found.push_back(t);
  }
  return found;
}
// The first widget below root whose name (Gtk::Widget::set_name) is name.
Gtk::Widget* findWidgetByName(Gtk::Widget& root, const std::string& name);

// The process's toplevel windows that gtkmm wraps (gtkmm-made ones, and
// GTK-made ones once wrapped), including hidden ones.
std::vector<Gtk::Window*> toplevelWindows();

// How long a test waits for a state it depends on (a window's first frame,
// a page built, a stage entered, a write come back) before it fails: enough
// for a machine loaded far beyond its cores, and never spent when the state
// comes.
inline constexpr int kWaitMs = 30000;

// Iterates the default main context until pred() holds or timeoutMs pass.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs);
// Runs the main context until nothing is pending (drawing and idles done).
void settle();
// Waits until the widget is mapped and has its size, then settles: a
// loaded machine can map a widget a while before it first lays it out, and
// a click aimed at its 1 x 1 placeholder lands elsewhere.
bool waitUntilPlaced(Gtk::Widget& widget, int timeoutMs = kWaitMs);

// Writes what the mapped window draws as a PNG file. Throws on failure.
void saveScreenshot(Gtk::Window& window, const std::filesystem::path& png);
// What the mapped window draws, drawn by the window itself: on the shared
// test display another test's window may cover it on the server.
Glib::RefPtr<Gdk::Pixbuf> drawnPixels(Gtk::Window& window);

}  // namespace tandrel::testing
