/*
 * Puts an object with the ShowItems method on a private bus and keeps the URIs passed to it, in
 * order and with repeats. The service calls registerObject with its connection; after that each
 * call appends to a list that shown() copies under the same mutex.
 */
#include "support/fake_file_manager.h"

namespace tandrel::testing {
namespace {

constexpr const char* kFileManagerInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

}  // namespace

// service_ is declared last, so the mutex and the list exist before its callback can use them.
FakeFileManagerBus::FakeFileManagerBus()
    : service_(bus_.address(), "org.freedesktop.FileManager1",
               [this](GDBusConnection* connection) { registerObject(connection); }) {}

FakeFileManagerBus::~FakeFileManagerBus() {
  if (node_) g_dbus_node_info_unref(node_);
}

std::vector<std::string> FakeFileManagerBus::shown() {
  std::lock_guard lock(mutex_);
  return shown_;
}

void FakeFileManagerBus::registerObject(GDBusConnection* connection) {
  node_ = g_dbus_node_info_new_for_xml(kFileManagerInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        GVariantIter* uris = nullptr;
        const gchar* startup = nullptr;
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        auto* bus = static_cast<FakeFileManagerBus*>(self);
        const gchar* uri;
        // The URIs are stored before the reply is sent, so a caller that has its answer finds them
        // in shown().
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

}  // namespace tandrel::testing
