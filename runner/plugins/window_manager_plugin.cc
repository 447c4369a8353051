/*
 * Lets the application drive the main GTK window over a channel and hear of its events. Calls go
 * through handle, which looks the name up in a table and runs the entry on the live window; GTK
 * signals go the other way, through sendEvent to the application. Both paths share one
 * WindowPlugin, held by the channel's handler and by each signal connection, so it can outlive the
 * window. onDestroy clears its pointers, after which known methods fail with "no_window" and
 * events are dropped.
 */
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/main_loop.h"
#include "plugins/plugins.h"

namespace tandrel {
namespace {

using nlohmann::json;

// The plug-in's view of the main window. window and messenger become null
// when the window is destroyed (the view, which owns the messenger, goes with
// it). Main thread only.
struct WindowPlugin {
  GtkWindow* window = nullptr;
  Messenger* messenger = nullptr;
  // While true, onDelete keeps GTK from destroying the window on a close request; the application
  // still hears "close".
  bool preventClose = false;
  // The flags of the last window-state-event, or those read at registration. isMinimized and
  // isFullScreen answer from here, as GTK 3 has no getter for either.
  GdkWindowState state = GdkWindowState(0);
};

// Tells the application of a window event while the window (and so the
// view's messenger) still exists: a close request is heard before the window
// goes. Errors of the application's handler are logged, never passed to GTK.
void sendEvent(const std::shared_ptr<WindowPlugin>& plugin, const char* eventName) {
  runGuarded([&] {
    Messenger* messenger = plugin->messenger;
    // An event that comes before the application has set its handler, or after the window is gone,
    // is dropped, not kept for later.
    if (!messenger || !messenger->hasHandler(ChannelSide::application, channels::kWindowManager)) {
      return;
    }
    messenger->send(ChannelSide::application, channels::kWindowManager, "onEvent",
                    {{"eventName", eventName}});
  });
}

// data is the heap-held shared_ptr that connect made for this one handler; freePlugin deletes it,
// so the reference must not be kept beyond the callback.
std::shared_ptr<WindowPlugin>& pluginOf(gpointer data) {
  return *static_cast<std::shared_ptr<WindowPlugin>*>(data);
}

// TRUE stops GTK's default answer to a close request, which destroys the window; FALSE lets it go
// on. The flag is read only after the event was sent, through a copy that holds the state
// meanwhile.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  const std::shared_ptr<WindowPlugin> plugin = pluginOf(data);
  sendEvent(plugin, "close");
  return plugin->preventClose;
}

void onDestroy(GtkWidget*, gpointer data) {
  pluginOf(data)->window = nullptr;
  pluginOf(data)->messenger = nullptr;
}

// Serves both focus signals: event->in is set when the window gains the focus and clear when it
// loses it. FALSE lets GTK's own focus handling go on.
gboolean onFocus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  sendEvent(pluginOf(data), event->in ? "focus" : "blur");
  return FALSE;
}

gboolean onStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  const std::shared_ptr<WindowPlugin> plugin = pluginOf(data);
  // Stored before any event goes out, so an application that asks isMinimized or isFullScreen on
  // hearing one gets the new state.
  plugin->state = event->new_window_state;
  const struct {
    GdkWindowState flag;
    const char* on;
    const char* off;
  } kEvents[] = {
      {GDK_WINDOW_STATE_ICONIFIED, "minimize", "restore"},
      {GDK_WINDOW_STATE_MAXIMIZED, "maximize", "unmaximize"},
      {GDK_WINDOW_STATE_FULLSCREEN, "enter-full-screen", "leave-full-screen"},
  };
  // changed_mask picks what to report, new_window_state the direction. When a maximized window
  // comes back from being minimized, only the iconified flag of these three has changed and it is
  // now clear: "restore" is sent, "maximize" is not.
  for (const auto& e : kEvents) {
    if (event->changed_mask & e.flag) {
      sendEvent(plugin, (event->new_window_state & e.flag) ? e.on : e.off);
    }
  }
  return FALSE;
}

// Throws a JSON exception when the key is missing or its value is not a number; a fraction is cut
// off, so 800.6 gives 800.
int intArgument(const json& arguments, const char* key) { return arguments.at(key).get<int>(); }

void setTitle(GtkWindow* window, const std::string& title) {
  gtk_window_set_title(window, title.c_str());
  // A header bar set as the title bar shows its own title and does not follow the window's, so
  // both are set.
  if (GtkWidget* bar = gtk_window_get_titlebar(window); bar && GTK_IS_HEADER_BAR(bar)) {
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), title.c_str());
  }
}

void setTitleBarStyle(GtkWindow* window, const json& arguments) {
  // Anything but "hidden", a missing style included, counts as normal. Both settings are applied
  // afresh on each call, so leaving out windowButtonVisibility brings the buttons back.
  const bool normal = arguments.value("titleBarStyle", std::string("normal")) != "hidden";
  const bool buttons = arguments.value("windowButtonVisibility", true);
  GtkWidget* bar = gtk_window_get_titlebar(window);
  if (bar && GTK_IS_HEADER_BAR(bar)) {
    gtk_widget_set_visible(bar, normal);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), buttons);
  } else {
    // Without a header bar the system draws the frame, which can only be switched as a whole; the
    // wish about the buttons has no effect here.
    gtk_window_set_decorated(window, normal);
  }
}

// Centres the window on the work area of its monitor (the primary one before
// it is on screen).
void center(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow)
                                  : gdk_display_get_primary_monitor(display);
  // GDK may know no primary monitor, as on Wayland; the first one then serves, and with no monitor
  // at all the window stays where it is.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  // The area's own offset counts, as panels or other monitors shift it: an 800x600 window on a
  // 1920x1053 area at (0, 27) goes to x = 0 + 1120 / 2 = 560 and y = 27 + 453 / 2 = 253.
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// One window-management method: the plug-in state, the live window and the
// call's arguments give the answer.
using Method = json (*)(WindowPlugin& plugin, GtkWindow* window, const json& arguments);

// Wraps a window call that answers nothing.
template <void (*call)(GtkWindow*)>
json plain(WindowPlugin&, GtkWindow* window, const json&) {
  // The function is a template argument, not a capture, so each use is an ordinary function that
  // fits the Method pointer.
  call(window);
  return nullptr;
}

// Creates the GdkWindow without showing it, so the window can be set up before "show".
void realize(GtkWindow* window) { gtk_widget_realize(GTK_WIDGET(window)); }
void show(GtkWindow* window) {
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}
void hide(GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); }
void focus(GtkWindow* window) { gtk_window_present_with_time(window, GDK_CURRENT_TIME); }
// Destroys at once, without a delete-event: neither preventClose nor the "close" event plays a
// part. The method "close" uses gtk_window_close, which does go through onDelete.
void destroy(GtkWindow* window) { gtk_widget_destroy(GTK_WIDGET(window)); }
// For ensureInitialized, which needs no work but still passes handle's check that the window
// exists.
void nothing(GtkWindow*) {}

const std::map<std::string, Method>& methods() {
  // Built on the first call and then shared. The lambdas must stay without captures to convert to
  // Method; what they need comes in as parameters.
  static const std::map<std::string, Method> table = {
      {"ensureInitialized", plain<nothing>},
      {"waitUntilReadyToShow", plain<realize>},
      {"setTitleBarStyle",
       [](WindowPlugin&, GtkWindow* window, const json& arguments) -> json {
         setTitleBarStyle(window, arguments);
         return nullptr;
       }},
      {"setTitle",
       [](WindowPlugin&, GtkWindow* window, const json& arguments) -> json {
         setTitle(window, arguments.at("title").get<std::string>());
         return nullptr;
       }},
      {"getTitle",
       [](WindowPlugin&, GtkWindow* window, const json&) -> json {
         const char* title = gtk_window_get_title(window);
         // GTK gives null for a window without a title, which must not reach the JSON string.
         return title ? title : "";
       }},
      {"setSize",
       [](WindowPlugin&, GtkWindow* window, const json& arguments) -> json {
         gtk_window_resize(window, intArgument(arguments, "width"),
                           intArgument(arguments, "height"));
         return nullptr;
       }},
      {"getSize",
       [](WindowPlugin&, GtkWindow* window, const json&) -> json {
         int width = 0;
         int height = 0;
         gtk_window_get_size(window, &width, &height);
         return {{"width", width}, {"height", height}};
       }},
      {"setMinimumSize",
       [](WindowPlugin&, GtkWindow* window, const json& arguments) -> json {
         GdkGeometry geometry{};
         geometry.min_width = intArgument(arguments, "width");
         geometry.min_height = intArgument(arguments, "height");
         // The mask names the minimum size as the only valid part of geometry; the zeroes in its
         // other fields are ignored.
         gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
         return nullptr;
       }},
      {"center", plain<center>},
      {"show", plain<show>},
      {"hide", plain<hide>},
      {"focus", plain<focus>},
      {"isVisible",
       [](WindowPlugin&, GtkWindow* window, const json&) -> json {
         return bool(gtk_widget_get_visible(GTK_WIDGET(window)));
       }},
      {"isFocused",
       [](WindowPlugin&, GtkWindow* window, const json&) -> json {
         return bool(gtk_window_is_active(window));
       }},
      {"minimize", plain<gtk_window_iconify>},
      {"restore", plain<gtk_window_deiconify>},
      {"isMinimized",
       [](WindowPlugin& plugin, GtkWindow*, const json&) -> json {
         return (plugin.state & GDK_WINDOW_STATE_ICONIFIED) != 0;
       }},
      {"maximize", plain<gtk_window_maximize>},
      {"unmaximize", plain<gtk_window_unmaximize>},
      {"isMaximized",
       [](WindowPlugin&, GtkWindow* window, const json&) -> json {
         return bool(gtk_window_is_maximized(window));
       }},
      {"setFullScreen",
       [](WindowPlugin&, GtkWindow* window, const json& arguments) -> json {
         if (arguments.at("isFullScreen").get<bool>()) {
           gtk_window_fullscreen(window);
         } else {
           gtk_window_unfullscreen(window);
         }
         return nullptr;
       }},
      {"isFullScreen",
       [](WindowPlugin& plugin, GtkWindow*, const json&) -> json {
         return (plugin.state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
       }},
      {"setPreventClose",
       [](WindowPlugin& plugin, GtkWindow*, const json& arguments) -> json {
         plugin.preventClose = arguments.at("isPreventClose").get<bool>();
         return nullptr;
       }},
      {"isPreventClose",
       [](WindowPlugin& plugin, GtkWindow*, const json&) -> json { return plugin.preventClose; }},
      {"close", plain<gtk_window_close>},
      {"destroy", plain<destroy>},
  };
  return table;
}

json handle(WindowPlugin& plugin, const std::string& method, const json& arguments) {
  const auto it = methods().find(method);
  // An unknown name is reported before the window is looked at, so it gives the same error whether
  // or not the window still exists.
  if (it == methods().end()) {
    throw PlatformException("unimplemented", method + " is not a window-management method");
  }
  if (!plugin.window) throw PlatformException("no_window", "The window no longer exists");
  return it->second(plugin, plugin.window, arguments);
}

// Runs when GLib lets go of the handler. It drops this handler's share only; the state itself goes
// with the last one.
void freePlugin(gpointer data, GClosure*) {
  delete static_cast<std::shared_ptr<WindowPlugin>*>(data);
}

void connect(GtkWindow* window, const char* signal, GCallback callback,
             const std::shared_ptr<WindowPlugin>& plugin) {
  // Each connection gets its own heap copy of the shared_ptr, since a signal handler can carry
  // only a plain pointer. The flags of 0 run the callback before the default handler of these
  // signals, which lets onDelete decide first.
  g_signal_connect_data(window, signal, callback, new std::shared_ptr<WindowPlugin>(plugin),
                        freePlugin, GConnectFlags(0));
}

}  // namespace

void registerWindowManagerPlugin(PluginRegistrar& registrar) {
  auto plugin = std::make_shared<WindowPlugin>();
  plugin->window = registrar.window;
  plugin->messenger = &registrar.messenger;
  if (GtkWindow* window = registrar.window) {
    // window-state-event reports changes only, so the state of a window that is already realized
    // must be read here. An unrealized one has no GdkWindow and starts with no flags.
    if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window))) {
      plugin->state = gdk_window_get_state(gdkWindow);
    }
    connect(window, "delete-event", G_CALLBACK(onDelete), plugin);
    connect(window, "destroy", G_CALLBACK(onDestroy), plugin);
    connect(window, "focus-in-event", G_CALLBACK(onFocus), plugin);
    connect(window, "focus-out-event", G_CALLBACK(onFocus), plugin);
    connect(window, "window-state-event", G_CALLBACK(onStateChanged), plugin);
  }
  registrar.channel(channels::kWindowManager)
      .setMethodCallHandler([plugin](const std::string& method, const json& arguments) {
        // The captured share keeps the state valid for calls that arrive after the window and its
        // signal handlers are gone.
        return handle(*plugin, method, arguments);
      });
}

}  // namespace tandrel
