#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "core/app_failure.h"
#include "core/reveal_in_file_manager.h"
#include "support/private_bus.h"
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
  FakeFileManagerBus()
      : service_(bus_.address(), "org.freedesktop.FileManager1",
                 [this](GDBusConnection* connection) { registerObject(connection); }) {}
  ~FakeFileManagerBus() {
    if (node_) g_dbus_node_info_unref(node_);
  }
  const std::string& address() const { return bus_.address(); }
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void registerObject(GDBusConnection* connection) {
    node_ = g_dbus_node_info_new_for_xml(kInterface, nullptr);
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
    g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                      node_->interfaces[0], &vtable, this, nullptr, nullptr);
  }

  testing::PrivateBus bus_;
  GDBusNodeInfo* node_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> shown_;
  testing::BusService service_;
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
