/*
 * Drives a real GTK window through WindowManagerClient, the messenger and the window plug-in, then
 * checks the outcome on the GTK or X11 side. Each test gets a fresh window, registry and client
 * from the fixture. The X server and the main loop act later than the calls, so the tests wait for
 * mapping, focus and closing before they look. The window's X11 id is needed for one check, so
 * that test depends on GDK's X11 backend.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "app/window_manager_client.h"
#include "platform/plugin_registry.h"
#include "plugins/plugins.h"
#include "support/ui/widgets.h"
#include "support/ui/x11_process.h"

// Last: Xlib defines macros that clash with names in the headers above.
#include <gdk/gdkx.h>

namespace tandrel {
namespace {

using testing::settle;
using testing::waitUntil;

// A real GTK window served by the window plug-in, driven through the
// application's client.
class WindowManagerPluginTest : public ::testing::Test {
 protected:
  WindowManagerPluginTest() {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // GTK sets the member to null when the window is finalised. The destructor then skips a window
    // that a test has already closed, and the close test can wait for null.
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    // The registry gets its window before the plug-in is registered against it.
    registry.setWindow(window);
    PluginRegistrar registrar = registry.registrarForPlugin("WindowManagerPlugin");
    registerWindowManagerPlugin(registrar);
  }
  ~WindowManagerPluginTest() override {
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
  }

  std::vector<std::string> events;
  void listen() {
    client.addListener([this](const std::string& e) { events.push_back(e); });
  }

  // Declared before the other GTK users because members are built in this order, and the
  // constructor body creates a window.
  testing::GtkReady gtk;
  GtkWindow* window = nullptr;
  Messenger messenger;
  PluginRegistry registry{messenger};
  WindowManagerClient client{messenger};
};

TEST_F(WindowManagerPluginTest, SizesCentresShowsHidesAndFocuses) {
  client.ensureInitialized();
  client.waitUntilReadyToShow();
  // Getting ready realises the window, which gives it a GdkWindow, but must not show it yet.
  EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(window)));
  EXPECT_FALSE(client.isVisible());

  client.setSize(640, 480);
  client.center();
  client.setMinimumSize(320, 200);
  client.setTitle("Quorvel");
  client.show();
  ASSERT_TRUE(waitUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  settle();
  EXPECT_TRUE(client.isVisible());
  EXPECT_EQ(client.title(), "Quorvel");
  EXPECT_EQ(client.size(), (std::pair<int, int>{640, 480}));

  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  GdkRectangle screen;
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_display_get_default(), gdkWindow),
                           &screen);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  // Half of the free width lies on each side: in a work area 1920 wide starting at 0, x is (1920 -
  // 640) / 2 = 640.
  EXPECT_EQ(x, screen.x + (screen.width - 640) / 2);
  EXPECT_EQ(y, screen.y + (screen.height - 480) / 2);
  const std::string id = std::to_string(gdk_x11_window_get_xid(gdkWindow));
  EXPECT_NE(testing::windowProperty(id, "WM_NORMAL_HINTS").find("minimum size: 320 by 200"),
            std::string::npos);

  client.focus();
  EXPECT_TRUE(waitUntil([&] { return client.isFocused(); }));
  EXPECT_FALSE(client.isMinimized());

  client.hide();
  EXPECT_FALSE(client.isVisible());
  // The client reports the window hidden at once, while the unmapping is waited for.
  EXPECT_TRUE(waitUntil([&] { return !gtk_widget_get_mapped(GTK_WIDGET(window)); }));
}

TEST_F(WindowManagerPluginTest, ACloseRequestIsAnEventAndClosesUnlessPrevented) {
  listen();
  client.show();
  client.setPreventClose(true);
  EXPECT_TRUE(client.isPreventClose());
  client.close();
  ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"close"});
  // Lets pending events run, so that a close which wrongly followed the event would show before
  // the checks below.
  settle();
  ASSERT_NE(window, nullptr) << "closed although closing was prevented";
  EXPECT_TRUE(client.isVisible());

  events.clear();
  client.setPreventClose(false);
  client.close();
  EXPECT_TRUE(waitUntil([&] { return window == nullptr; }))
      << "not closed although closing was allowed";
  EXPECT_EQ(events, std::vector<std::string>{"close"});
  try {
    // The client and plug-in outlive the window, so a later call must end in a "no_window" error
    // instead of touching the destroyed widget.
    client.show();
    FAIL() << "a call on a destroyed window succeeded";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), "no_window");
  }
}

TEST_F(WindowManagerPluginTest, TitleAndTitleBarStyleReachTheHeaderBar) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_widget_show(bar);
  gtk_window_set_titlebar(window, bar);
  client.setTitle("Quorvel");
  EXPECT_STREQ(gtk_header_bar_get_title(GTK_HEADER_BAR(bar)), "Quorvel");
  client.setTitleBarStyle(TitleBarStyle::normal, false);
  EXPECT_TRUE(gtk_widget_get_visible(bar));
  // The second argument of setTitleBarStyle decides about the window buttons, separately from the
  // bar's visibility.
  EXPECT_FALSE(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(bar)));
  client.setTitleBarStyle(TitleBarStyle::hidden, true);
  EXPECT_FALSE(gtk_widget_get_visible(bar));
}

TEST_F(WindowManagerPluginTest, PlainTitleBarStyleSwitchesDecorations) {
  // This window has no header bar, so the style acts on the decorated flag instead.
  client.setTitleBarStyle(TitleBarStyle::hidden, true);
  EXPECT_FALSE(gtk_window_get_decorated(window));
  client.setTitleBarStyle(TitleBarStyle::normal, true);
  EXPECT_TRUE(gtk_window_get_decorated(window));
}

TEST_F(WindowManagerPluginTest, UnknownMethodsAreUnimplemented) {
  try {
    MethodChannel(messenger, channels::kWindowManager).invoke("teleport");
    FAIL();
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), "unimplemented");
  }
}

}  // namespace
}  // namespace tandrel
