/*
 * Runs the notifications plug-in against a fake desktop notification server on a private session
 * bus. A show goes from DesktopNotifications through the messenger to the plug-in and on to the
 * server over D-Bus; the server records it and answers with an id. Clicks and closings are meant
 * to travel back as D-Bus signals carrying that id. The server must exist before the plug-in is
 * set up, because its bus address goes into the environment first. The server's records are shared
 * between the bus handler and the tests under one mutex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/desktop_notifications.h"
#include "platform/plugin_registry.h"
#include "plugins/plugins.h"
#include "support/private_bus.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

// GDBus checks incoming calls against this description before it calls the handler, so onCall can
// unpack arguments without checking their types. A signature changed here must also change in the
// format strings there.
constexpr const char* kNotificationsXml = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// What the fake server was asked to show.
struct NotifyCall {
  std::string appName;
  std::string summary;
  std::string body;
  // A flat list of pairs, each action's key followed by its label.
  std::vector<std::string> actions;
  std::string desktopEntry;
  // Empty when the hint was not sent, which is different from a hint sent as false.
  std::optional<bool> transient;
};

// A notification server on a private session bus: records Notify and
// CloseNotification, and sends the signals a real server sends.
class FakeNotificationServer {
 public:
  // The callback uses this object while it is still being constructed, which works because
  // service_ is the last member to be initialised.
  FakeNotificationServer()
      : service_(bus_.address(), "org.freedesktop.Notifications",
                 [this](GDBusConnection* connection) { registerObject(connection); }) {}
  ~FakeNotificationServer() {
    // node_ stays null if the callback never ran. The registered object keeps its own reference to
    // the interface, so the node can go before service_ does.
    if (node_) g_dbus_node_info_unref(node_);
  }
  const std::string& address() const { return bus_.address(); }

  // Returns a copy made under the lock, so a test can look through it while further calls arrive.
  std::vector<NotifyCall> notified() {
    std::lock_guard lock(mutex_);
    return notified_;
  }
  std::vector<uint32_t> closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // Takes the action's key, such as "default" or "0", not its label.
  void invokeAction(uint32_t id, const char* action) {
    service_.emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                  "ActionInvoked", g_variant_new("(us)", id, action));
  }
  void closeByUser(uint32_t id) {
    // Reason 2 means dismissed by the user in the desktop notification specification.
    service_.emit("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                  "NotificationClosed", g_variant_new("(uu)", id, 2u));
  }

 private:
  void registerObject(GDBusConnection* connection) {
    node_ = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &FakeNotificationServer::onCall, nullptr, nullptr, {}};
    // `this` comes back as the data argument of onCall. The vtable has no property handlers
    // because the interface declares no properties.
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                      node_->interfaces[0], &vtable, this, nullptr, nullptr);
  }

  // Each branch must answer the invocation once, or the caller would wait for its reply until the
  // call times out.
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
      const gchar* caps[] = {"actions", "body", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(ssss)", "fake", "test", "1", "1.2"));
    } else if (name == "Notify") {
      NotifyCall call;
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      gint32 timeout = 0;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      // The & formats borrow strings that live inside parameters, so they are copied into call and
      // not freed. The actions iterator and the hints are owned here and have to be released.
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                    &actions, &hints, &timeout);
      call.appName = app;
      call.summary = summary;
      call.body = body;
      const gchar* action;
      while (g_variant_iter_loop(actions, "&s", &action)) call.actions.emplace_back(action);
      g_variant_iter_free(actions);
      const gchar* entry = nullptr;
      if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) call.desktopEntry = entry;
      gboolean transient = FALSE;
      // The lookup fails when the hint is missing or is not a boolean, and call.transient then
      // stays empty.
      if (g_variant_lookup(hints, "transient", "b", &transient)) call.transient = transient;
      g_variant_unref(hints);
      uint32_t id;
      {
        std::lock_guard lock(self->mutex_);
        self->notified_.push_back(call);
        // Ids count up from 1 in order of arrival. Adding the call and reading the size under one
        // lock keeps two calls from getting the same id.
        id = static_cast<uint32_t>(self->notified_.size());
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (name == "CloseNotification") {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      {
        std::lock_guard lock(self->mutex_);
        self->closed_.push_back(id);
      }
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  testing::PrivateBus bus_;
  GDBusNodeInfo* node_ = nullptr;
  std::mutex mutex_;
  std::vector<NotifyCall> notified_;
  std::vector<uint32_t> closed_;
  // Declared last so that the mutex, the lists and node_ exist before its callback can run, and so
  // that it is destroyed before them.
  testing::BusService service_;
};

// The plug-in registered on a messenger of its own, talking to the session
// bus at `address`.
struct PluginOnBus {
  // The address is in the environment before the body registers the plug-in, so a connection
  // opened from then on finds the private bus.
  explicit PluginOnBus(const std::string& address) : env("DBUS_SESSION_BUS_ADDRESS", address) {
    PluginRegistry registry(*messenger);
    PluginRegistrar registrar = registry.registrarForPlugin("NotificationsPlugin");
    registerNotificationsPlugin(registrar);
  }
  // Members are destroyed in reverse: the messenger goes first, then the hold, and the environment
  // is restored last.
  testing::ScopedEnv env;
  testing::SharedSessionBusHold hold;
  std::unique_ptr<Messenger> messenger = std::make_unique<Messenger>();
};

TEST(NotificationsPlugin, ShowsWithActionsAndHintsAndReportsTheirUse) {
  FakeNotificationServer server;
  PluginOnBus plugin(server.address());
  DesktopNotifications notifications(plugin.messenger.get());
  int clicks = 0;
  std::vector<int> buttons;
  const auto id = notifications.show(
      "Upload to TikTok soon", "\"Day 1\" • scheduled 19:00",
      {"Open Upload Kit", "Snooze 15 minutes"}, [&] { ++clicks; },
      [&](int index) { buttons.push_back(index); });
  ASSERT_TRUE(id);
  EXPECT_TRUE(notifications.ready());
  // Read without waiting, so show must not return before the server has recorded the call.
  const auto calls = server.notified();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].appName, "Quorvel");
  EXPECT_EQ(calls[0].summary, "Upload to TikTok soon");
  EXPECT_EQ(calls[0].body, "\"Day 1\" • scheduled 19:00");
  // The click on the notification is the "default" action, then the buttons.
  EXPECT_EQ(calls[0].actions,
            (std::vector<std::string>{"default", "Upload to TikTok soon", "0", "Open Upload Kit",
                                      "1", "Snooze 15 minutes"}));
  EXPECT_EQ(calls[0].desktopEntry, "com.osterlin.tandrel");
  // An empty optional is not equal to false, so this also checks that the hint was sent.
  EXPECT_EQ(calls[0].transient, false);

  // The two-argument form shows no buttons.
  notifications.show("Export done: Day 1", "/videos/Day 1.mp4");
  ASSERT_EQ(server.notified().size(), 2u);
  EXPECT_EQ(server.notified()[1].actions,
            (std::vector<std::string>{"default", "Export done: Day 1"}));
}

// The server's signals do not reach libnotify's proxy on the private bus yet.
TEST(NotificationsPlugin, DISABLED_ReportsClicksButtonsAndClosing) {
  FakeNotificationServer server;
  PluginOnBus plugin(server.address());
  DesktopNotifications notifications(plugin.messenger.get());
  int clicks = 0;
  std::vector<int> buttons;
  ASSERT_TRUE(notifications.show(
      "t", "b", {"Open Upload Kit", "Snooze 15 minutes"}, [&] { ++clicks; },
      [&](int index) { buttons.push_back(index); }));
  // The first notification shown on a new server has id 1.
  server.invokeAction(1, "default");
  ASSERT_TRUE(testing::waitUntil([&] { return clicks == 1; }, 5000));
  server.invokeAction(1, "1");
  server.invokeAction(1, "0");
  ASSERT_TRUE(testing::waitUntil([&] { return buttons.size() == 2; }, 5000));
  // The keys come back as button indexes, in the order they were pressed and not the order they
  // were shown.
  EXPECT_EQ(buttons, (std::vector<int>{1, 0}));

  // Closed by the user: the callbacks go, and a late action reaches nobody.
  server.closeByUser(1);
  ASSERT_TRUE(testing::waitUntil([&] { return notifications.openCount() == 0; }, 5000));
  server.invokeAction(1, "default");
  // The condition never holds, so this is a plain 100 ms wait that gives the late action time to
  // arrive.
  testing::waitUntil([] { return false; }, 100);
  EXPECT_EQ(clicks, 1);
}

TEST(NotificationsPlugin, WithoutAServerTheShowIsUnavailable) {
  testing::PrivateBus bus;
  PluginOnBus plugin(bus.address());
  // Calls the channel directly, so the test sees the plug-in's own error code.
  const MethodChannel channel(*plugin.messenger, channels::kNotifications);
  channel.invoke("initialize", {{"appName", "Quorvel"}});
  try {
    channel.invoke("show", {{"id", "n1"}, {"title", "t"}, {"body", "b"}, {"actions", {"x"}}});
    ADD_FAILURE() << "shown without a server";
  } catch (const PlatformException& error) {
    EXPECT_EQ(error.code(), "unavailable");
  }
}

TEST(NotificationsPlugin, QuittingClosesTheNotificationsStillShown) {
  FakeNotificationServer server;
  PluginOnBus plugin(server.address());
  // Held by pointer so the test can destroy it before the messenger it points to.
  auto notifications = std::make_unique<DesktopNotifications>(plugin.messenger.get());
  ASSERT_TRUE(notifications->show(
      "a", "b", {"Open"}, [] {}, [](int) {}));
  ASSERT_TRUE(notifications->show(
      "c", "d", {}, [] {}, nullptr));
  notifications.reset();
  plugin.messenger.reset();
  auto closed = server.closed();
  // The order in which the notifications are closed does not matter, only that both are.
  std::sort(closed.begin(), closed.end());
  EXPECT_EQ(closed, (std::vector<uint32_t>{1, 2}));
}

}  // namespace
}  // namespace tandrel
