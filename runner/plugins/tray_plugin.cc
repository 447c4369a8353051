/*
 * Shows a tray icon with a menu and reports menu clicks to the application. The channel handler
 * shares one state object; setting the icon or the menu creates the indicator on demand, and
 * destroy releases it so that a later call can start afresh. Clicks travel back through sendEvent
 * with the id that the application gave the entry.
 */
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/main_loop.h"
#include "plugins/plugins.h"

namespace tandrel {
namespace {

using nlohmann::json;

// The tray icon through AppIndicator (StatusNotifierItem). Main thread only.
struct TrayPlugin {
  Messenger* messenger = nullptr;
  // Null until the first icon or menu is set, and again after destroy.
  AppIndicator* indicator = nullptr;
  // Borrowed: the indicator holds the reference that keeps the menu alive.
  GtkWidget* menu = nullptr;
  std::string iconPath;
};

// AppIndicator silently shows nothing when no StatusNotifier host runs, so
// the host is asked for on the session bus.
bool hostPresent() {
  // No session bus, no watcher or a failed call all count as no host. The call is synchronous and
  // may block for up to 1000 ms.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
      "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  GVariant* value = nullptr;
  // The reply wraps the property in a variant, so the inner type is checked before it is read as a
  // boolean.
  g_variant_get(reply, "(v)", &value);
  const bool registered =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

void sendEvent(const std::shared_ptr<TrayPlugin>& plugin, const char* method, json arguments) {
  runGuarded([&] {
    if (!plugin->messenger->hasHandler(ChannelSide::application, channels::kTray)) return;
    plugin->messenger->send(ChannelSide::application, channels::kTray, method, arguments);
  });
}

// One per clickable entry, deleted with its signal connection. The weak pointer keeps a leftover
// menu from prolonging the plug-in's life.
struct ItemData {
  std::weak_ptr<TrayPlugin> plugin;
  int id;
};

void onItemActivated(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (auto plugin = item->plugin.lock())
    sendEvent(plugin, "onTrayMenuItemClick", {{"id", item->id}});
}

// A new indicator is passive, so a menu set before any icon stays invisible until setIcon makes it
// active.
void ensureIndicator(TrayPlugin& plugin) {
  if (plugin.indicator) return;
  plugin.indicator = app_indicator_new("quorvel", "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(plugin.indicator, "Quorvel");
}

void setIcon(TrayPlugin& plugin, const json& arguments) {
  const auto path = arguments.at("iconPath").get<std::string>();
  // Checked before anything changes, so a bad path leaves the current icon as it was and creates
  // no indicator.
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
    throw PlatformException("no_icon", "Tray icon not found: " + path);
  }
  ensureIndicator(plugin);
  plugin.iconPath = path;
  // AppIndicator takes an absolute file path as the icon name.
  app_indicator_set_icon_full(plugin.indicator, path.c_str(), "Quorvel");
  app_indicator_set_status(plugin.indicator, APP_INDICATOR_STATUS_ACTIVE);
}

// Builds a whole new menu on each call instead of editing the old one. Entries without a type
// count as normal and need an integer "id"; separators need none and send no clicks.
void setMenu(const std::shared_ptr<TrayPlugin>& plugin, const json& arguments) {
  ensureIndicator(*plugin);
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* first = nullptr;
  for (const json& entry : arguments.at("items")) {
    GtkWidget* item = nullptr;
    if (entry.value("type", std::string("normal")) == "separator") {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.value("label", std::string()).c_str());
      g_signal_connect_data(
          item, "activate", G_CALLBACK(onItemActivated),
          new ItemData{plugin, entry.at("id").get<int>()},
          [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }, GConnectFlags(0));
      // Remembers the first entry that is not a separator: for a separator, "Show" (id 1) and
      // "Quit" (id 2) it is "Show", so a secondary click sends id 1.
      if (!first) first = item;
    }
    gtk_widget_set_sensitive(item, !entry.value("disabled", false));
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // The indicator takes over the new menu's floating reference and lets go of the menu it had.
  app_indicator_set_menu(plugin->indicator, GTK_MENU(menu));
  // A click that is not the menu's (middle button on most hosts) opens the
  // application like the first entry.
  if (first) app_indicator_set_secondary_activate_target(plugin->indicator, first);
  plugin->menu = menu;
}

void destroy(TrayPlugin& plugin) {
  // A repeated destroy, or one before any icon or menu, does nothing.
  if (!plugin.indicator) return;
  app_indicator_set_status(plugin.indicator, APP_INDICATOR_STATUS_PASSIVE);
  g_clear_object(&plugin.indicator);
  // The pointer was only borrowed from the indicator, so it is cleared and not released.
  plugin.menu = nullptr;
}

}  // namespace

void registerTrayPlugin(PluginRegistrar& registrar) {
  auto plugin = std::make_shared<TrayPlugin>();
  plugin->messenger = &registrar.messenger;
  registrar.channel(channels::kTray)
      .setMethodCallHandler([plugin](const std::string& method, const json& arguments) -> json {
        // Asks the bus afresh on each call, so a host that starts later is noticed.
        if (method == "isAvailable") return hostPresent();
        if (method == "setIcon") return setIcon(*plugin, arguments), json();
        if (method == "setContextMenu") return setMenu(plugin, arguments), json();
        // AppIndicator hosts open the menu themselves.
        if (method == "popUpContextMenu") return json();
        if (method == "destroy") return destroy(*plugin), json();
        throw PlatformException("unimplemented", method + " is not implemented on the tray");
      });
}

}  // namespace tandrel
