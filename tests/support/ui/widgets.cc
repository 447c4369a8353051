/*
 * Finds widgets, runs the GTK main loop until a condition holds, and captures what a window draws.
 * The searches build on allWidgets(), which takes a snapshot of raw pointers that are valid only
 * while the widgets live. The waits iterate the default main context on the calling thread, so
 * handlers, timers and redraws run inside them, and a handler may destroy widgets found earlier.
 * ensureGtk() has to come before the rest.
 */
#include "support/ui/widgets.h"

#include <gdk/gdk.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>

#include <stdexcept>

namespace tandrel::testing {

void ensureGtk() {
  // The static keeps the first outcome, so after a failure each later call throws without trying
  // again.
  static const bool ready = gtk_init_check(nullptr, nullptr);
  if (!ready) throw std::runtime_error("no display: run the tests under tools/with-xvfb");
  Gtk::Main::init_gtkmm_internals();
}

std::vector<Gtk::Widget*> allWidgets(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> found{&root};
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    // forall also reaches internal children (dialog buttons, header bars).
    container->forall([&found](Gtk::Widget& child) {
      const auto below = allWidgets(child);
      // A child's whole subtree goes in before its next sibling: a box holding a (which holds b)
      // and c gives box, a, b, c.
      found.insert(found.end(), below.begin(), below.end());
    });
  }
  return found;
}

Gtk::Widget* findWidgetByName(Gtk::Widget& root, const std::string& name) {
  for (Gtk::Widget* w : allWidgets(root)) {
    if (w->get_name() == name) return w;
  }
  return nullptr;
}

std::vector<Gtk::Window*> toplevelWindows() {
  std::vector<Gtk::Window*> windows;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l != nullptr; l = l->next) {
    windows.push_back(Glib::wrap(GTK_WINDOW(l->data)));
  }
  // The list belongs to the caller but the windows in it do not, so only the list is freed.
  g_list_free(list);
  return windows;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  // The monotonic clock counts microseconds and ignores changes to the system time: 250 ms adds
  // 250000.
  const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
  while (!pred()) {
    // One last look, as the condition may have come true since the loop tested it.
    if (g_get_monotonic_time() >= deadline) return pred();
    // Polls instead of blocking, because pred may depend on something that wakes no source of the
    // main context, such as a file or another process.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

bool waitUntilPlaced(Gtk::Widget& widget, int timeoutMs) {
  const bool placed = waitUntil(
      [&] {
        return widget.get_mapped() && widget.get_allocated_width() > 1 &&
               widget.get_allocated_height() > 1;
      },
      timeoutMs);
  // Runs after a timeout too, so the caller finds pending work done either way.
  settle();
  return placed;
}

void settle() {
  // The round trip makes the server handle all earlier requests first, so the events they cause
  // have arrived before the loop drains them. A source that is always ready would keep that loop
  // running forever.
  gdk_display_sync(gdk_display_get_default());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Unlike saveScreenshot it runs no main loop first, so it captures the window as it stands, with
// pending layout not yet applied.
Glib::RefPtr<Gdk::Pixbuf> drawnPixels(Gtk::Window& window) {
  GtkWidget* widget = GTK_WIDGET(window.gobj());
  if (!gtk_widget_get_mapped(widget)) throw std::runtime_error("window is not on screen");
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  // The pixels are copied, so the surface can go right after; the returned wrapper takes over the
  // pixbuf's reference.
  GdkPixbuf* pixels = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
  cairo_surface_destroy(surface);
  return Glib::wrap(pixels);
}

void saveScreenshot(Gtk::Window& window, const std::filesystem::path& png) {
  GtkWidget* widget = GTK_WIDGET(window.gobj());
  if (!gtk_widget_get_mapped(widget)) throw std::runtime_error("window is not on screen");
  settle();
  // A resize still queued (an animation's) is done now: GTK draws only what
  // is allocated.
  gtk_container_check_resize(GTK_CONTAINER(widget));
  // Drawn by the window itself, so other windows on the shared test display
  // cannot cover it.
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(widget),
                                 gtk_widget_get_allocated_height(widget));
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  // Cairo objects carry their errors along, so a surface that could not be created is reported
  // here as well.
  const cairo_status_t status = cairo_surface_write_to_png(surface, png.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + png.string() + ": " +
                             cairo_status_to_string(status));
  }
}

}  // namespace tandrel::testing
