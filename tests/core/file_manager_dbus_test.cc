#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "core/app_failure.h"
#include "core/reveal_in_file_manager.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;

constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// A private session bus (dbus-daemon) with a file manager on it that records
// the URIs it is asked to show. The manager runs on a thread of its own.
class FakeFileManagerBus {
 public:
  FakeFileManagerBus() {
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
    int out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &daemon_, nullptr, &out, nullptr, &error))
      throw std::runtime_error(error->message);
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') line += c;
    ::close(out);
    address_ = line;
    std::atomic<bool> ready{false};
    thread_ = std::thread([this, &ready] { serve(ready); });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~FakeFileManagerBus() {
    g_main_loop_quit(loop_);
    thread_.join();
    ::kill(daemon_, SIGTERM);
    g_spawn_close_pid(daemon_);
  }
  const std::string& address() const { return address_; }
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void serve(std::atomic<bool>& ready) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          GVariantIter* uris = nullptr;
          const gchar* startup = nullptr;
          g_variant_get(parameters, "(as&s)", &uris, &startup);
          auto* bus = static_cast<FakeFileManagerBus*>(self);
          const gchar* uri;
          std::lock_guard lock(bus->mutex_);
          while (g_variant_iter_loop(uris, "&s", &uri)) bus->shown_.push_back(uri);
          g_variant_iter_free(uris);
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    ready = true;
    g_main_loop_run(loop_);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  GPid daemon_ = 0;
  std::string address_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> shown_;
};

TEST(FileManagerDbus, ShowItemsReceivesTheExactUri) {
  FakeFileManagerBus bus;
  const testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
  testing::TempDir dir;
  const auto file = dir / "it's a \"clip\" ']; rm -rf x.mp4";
  testing::writeFile(file, "x");
  std::vector<std::string> opened;
  auto actions = desktopRevealActions();
  actions.openFolder = [&](const std::string& folder) { opened.push_back(folder); };
  revealInFileManager(file.string(), actions);
  EXPECT_THAT(bus.shown(), ElementsAre(fileUriOf(file.string())));
  EXPECT_TRUE(opened.empty());
  gchar* back = g_filename_from_uri(fileUriOf(file.string()).c_str(), nullptr, nullptr);
  EXPECT_EQ(std::string(back), file.string());
  g_free(back);
}

TEST(FileManagerDbus, WithoutAFileManagerTheFolderOpens) {
  testing::TempDir emptyPath;
  const testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  const testing::ScopedEnv path("PATH", emptyPath.path().string());
  // No file manager answers, and the opener cannot start: the caller hears.
  EXPECT_THROW(revealInFileManager("/tmp/some file.mp4"), ProcessFailure);
}

}  // namespace
}  // namespace tandrel
