/*
 * Gives the widget tests a themed GTK, key events without a real keyboard, and a window that is
 * known to have been drawn. Events go straight into GTK's dispatch, while the waiting helpers run
 * the main loop until a condition holds or a time limit passes.
 */
#include "ui_harness.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "controls/ui/app_theme.h"
#include "core/main_loop.h"

namespace tandrel::testing {

void ensureThemedGtk() {
  // The static initialiser runs once per process, however many tests call this.
  static const bool themed = [] {
    // The last argument 0 keeps a value already set outside. Both variables are set before GTK
    // starts, since the backend is chosen then.
    setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
    // The tests read English texts and draw with GL under Xvfb.
    setenv("GDK_BACKEND", "x11", 0);
    ensureGtk();
    applyAppTheme();
    return true;
  }();
  (void)themed;
}

void sendKey(Gtk::Window& window, unsigned keyval, unsigned state, bool press) {
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // On failure this returns from sendKey only; the calling test goes on.
  ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                                &count));
  GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  // gdk_event_free releases the event's window, so the event needs a reference of its own.
  event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  event->key.group = static_cast<guint8>(keys[0].group);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  g_free(keys);
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void tapKey(Gtk::Window& window, unsigned keyval, unsigned state) {
  sendKey(window, keyval, state, true);
  sendKey(window, keyval, state, false);
}

void pumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The extra second is only a limit for the wait; the condition normally ends it after ms.
  runMainLoopUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
}

TestWindow::TestWindow(int width, int height) { window_.set_default_size(width, height); }

TestWindow::~TestWindow() { window_.hide(); }

void TestWindow::show(Gtk::Widget& child) {
  window_.add(child);
  window_.show_all();
  bool drawn = false;
  auto connection = window_.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      true);
  window_.queue_draw();
  runMainLoopUntil([&] { return drawn; }, 5000);
  // The handler refers to the local flag and must not outlive this call.
  connection.disconnect();
  pumpFor(50);
}

std::filesystem::path TestWindow::screenshot(const std::string& name) {
  pumpFor(100);
  auto folder = std::filesystem::current_path() / "artifacts";
  std::filesystem::create_directories(folder);
  auto file = folder / (name + ".png");
  // The window draws itself: on the shared test display another test's
  // window may cover it, so its pixels are not read back from the server.
  saveScreenshot(window_, file);
  return file;
}

}  // namespace tandrel::testing
