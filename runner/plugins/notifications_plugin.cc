// The notifications plug-in: desktop notifications through libnotify, with
// a click action and buttons whose use goes back to the application as
// "onNotificationEvent" {id, event: "click" | "action" | "closed", index}.

#include <libnotify/notify.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/main_loop.h"
#include "plugins/plugins.h"

namespace tandrel {
namespace {

using nlohmann::json;

// Has the same text as the application id in my_application.cc; the server uses it to find the
// desktop file.
constexpr const char* kDesktopEntry = "com.osterlin.tandrel";

// Main thread only. Each shown notification is kept until the server reports
// it closed; at the end of the run the ones still shown are closed, since
// their buttons would reach nobody.
void disconnectClosed(NotifyNotification* notification);

// Owned jointly through shared_ptr, with the channel's handler holding one share. Each entry in
// the map owns one reference to its notification, which onClosed or closeAll gives back.
struct NotificationsPlugin {
  Messenger* messenger = nullptr;
  std::map<std::string, NotifyNotification*> shown;
  // Zero means not connected, which lets initialize run repeatedly without adding a second
  // handler.
  gulong shutdownHandler = 0;

  ~NotificationsPlugin() { closeAll(); }

  // Runs at application shutdown and again from the destructor; the second run finds an empty map
  // and a zero handler and does nothing.
  void closeAll() {
    for (auto& [id, notification] : shown) {
      // Must come before the close: a "closed" signal would otherwise reach onClosed, which erases
      // from the map this loop is walking.
      disconnectClosed(notification);
      notify_notification_close(notification, nullptr);
      g_object_unref(notification);
    }
    shown.clear();
    if (shutdownHandler) {
      if (GApplication* application = g_application_get_default()) {
        g_signal_handler_disconnect(application, shutdownHandler);
      }
      shutdownHandler = 0;
    }
  }

  void send(const std::string& id, const char* event, json index) const {
    runGuarded([&] {
      // Without a handler on the application side the event is dropped, not queued.
      if (!messenger->hasHandler(ChannelSide::application, channels::kNotifications)) return;
      messenger->send(ChannelSide::application, channels::kNotifications, "onNotificationEvent",
                      {{"id", id}, {"event", event}, {"index", std::move(index)}});
    });
  }
};

// Holds the plug-in weakly because the plug-in owns the notification, which owns this data; a
// strong pointer would close a cycle.
struct ActionData {
  std::weak_ptr<NotificationsPlugin> plugin;
  std::string id;
  int index;  // -1 for the click on the notification itself
};

// Picks the event from the stored index, not from the action name. The second button has index 1
// and sends "action" with 1; the notification itself has -1 and sends "click" with null.
void onAction(NotifyNotification*, char*, gpointer data) {
  const auto* action = static_cast<ActionData*>(data);
  const auto plugin = action->plugin.lock();
  if (!plugin) return;
  if (action->index < 0) {
    plugin->send(action->id, "click", nullptr);
  } else {
    plugin->send(action->id, "action", action->index);
  }
}

// Belongs to the signal connection, whose destroy callback deletes it, so disconnecting onClosed
// frees it too.
struct ClosedData {
  NotificationsPlugin* plugin;
  std::string id;
};

void onClosed(NotifyNotification* notification, gpointer data) {
  const auto* closed = static_cast<ClosedData*>(data);
  NotificationsPlugin* plugin = closed->plugin;
  const std::string id = closed->id;
  const auto it = plugin->shown.find(id);
  // Acts only for the notification that the map holds under this id; another one's entry is left
  // alone and no event is sent.
  if (it == plugin->shown.end() || it->second != notification) return;
  // Erased before the event goes out, so the id is already free if the application reacts to it.
  // The reference is dropped last, after the final use of the notification.
  plugin->shown.erase(it);
  plugin->send(id, "closed", nullptr);
  g_object_unref(notification);
}

// Matches by function alone, so the caller needs neither the handler id nor the data pointer.
void disconnectClosed(NotifyNotification* notification) {
  g_signal_handlers_disconnect_matched(notification, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                       reinterpret_cast<gpointer>(&onClosed), nullptr);
}

// libnotify refuses an action without a label (and never frees its data),
// so an empty label gives way to the action's name.
void addAction(NotifyNotification* notification, const std::shared_ptr<NotificationsPlugin>& plugin,
               const std::string& id, const std::string& name, const std::string& label,
               int index) {
  // With an empty label, the button of index 0 reads "0".
  const std::string& shown = label.empty() ? name : label;
  notify_notification_add_action(notification, name.c_str(), shown.c_str(), &onAction,
                                 new ActionData{plugin, id, index},
                                 [](gpointer data) { delete static_cast<ActionData*>(data); });
}

// The name counts only on the first successful call, since libnotify is initialised once per
// process; later calls keep the earlier name.
void initialize(const std::shared_ptr<NotificationsPlugin>& plugin, const json& arguments) {
  const auto appName = arguments.value("appName", std::string("Quorvel"));
  if (!notify_is_initted() && !notify_init(appName.c_str())) {
    throw PlatformException("unavailable", "libnotify could not be initialised");
  }
  GApplication* application = g_application_get_default();
  if (application && !plugin->shutdownHandler) {
    // Passes a plain pointer, which closeAll disconnects before the plug-in goes away.
    plugin->shutdownHandler = g_signal_connect_swapped(
        application, "shutdown",
        G_CALLBACK(+[](gpointer data) { static_cast<NotificationsPlugin*>(data)->closeAll(); }),
        plugin.get());
  }
}

// Needs an earlier initialize. "id" and "title" are required and at() throws without them; "body"
// and "actions" may be missing.
json show(const std::shared_ptr<NotificationsPlugin>& plugin, const json& arguments) {
  if (!notify_is_initted()) throw PlatformException("not_initialized", "initialize first");
  const auto id = arguments.at("id").get<std::string>();
  const auto title = arguments.at("title").get<std::string>();
  const auto body = arguments.value("body", std::string());
  NotifyNotification* notification = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  notify_notification_set_hint(notification, "transient", g_variant_new_boolean(FALSE));
  notify_notification_set_hint(notification, "desktop-entry", g_variant_new_string(kDesktopEntry));
  // The click on the notification itself; servers show no button for it,
  // and one that labels it reads the title.
  addAction(notification, plugin, id, "default", title, -1);
  // Numbers the buttons in the order given: "Open" and "Later" get the names "0" and "1" and
  // report index 0 and 1.
  int index = 0;
  for (const auto& label : arguments.value("actions", json::array())) {
    addAction(notification, plugin, id, std::to_string(index), label.get<std::string>(), index);
    ++index;
  }
  g_signal_connect_data(
      notification, "closed", G_CALLBACK(&onClosed), new ClosedData{plugin.get(), id},
      [](gpointer data, GClosure*) { delete static_cast<ClosedData*>(data); }, GConnectFlags(0));
  GError* error = nullptr;
  if (!notify_notification_show(notification, &error)) {
    // The text is copied first because clearing the error frees it.
    const std::string message = error ? error->message : "no notification server";
    g_clear_error(&error);
    // A failed notification never enters the map, so its handler and its only reference held here
    // are dropped before the exception leaves.
    disconnectClosed(notification);
    g_object_unref(notification);
    throw PlatformException("unavailable", message);
  }
  // The map takes over the reference from notify_notification_new.
  plugin->shown[id] = notification;
  return nullptr;
}

}  // namespace

void registerNotificationsPlugin(PluginRegistrar& registrar) {
  auto plugin = std::make_shared<NotificationsPlugin>();
  plugin->messenger = &registrar.messenger;
  registrar.channel(channels::kNotifications)
      .setMethodCallHandler([plugin](const std::string& method, const json& arguments) -> json {
        // initialize returns nothing, so the comma expression supplies JSON null as the reply.
        if (method == "initialize") return initialize(plugin, arguments), json();
        if (method == "show") return show(plugin, arguments);
        throw PlatformException("unimplemented",
                                method + " is not implemented on the notifications plug-in");
      });
}

}  // namespace tandrel
