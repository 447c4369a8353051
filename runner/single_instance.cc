/*
 * Decides at start whether this process may run on a data folder. claim first tries the session
 * bus: it serves an object, requests a name derived from the folder and, if another process owns
 * that name, calls Activate there. Unless that call succeeds, a lock file named from the same
 * digest decides, also for the process that got the name. The object must live as long as the
 * program runs on the folder, as it holds the lock and answers later starts.
 */
#include "single_instance.h"

#include <system_error>
#include <utility>

namespace {

constexpr const char* kObjectPath = "/com/osterlin/tandrel/Instance";
constexpr const char* kInterface = "com.osterlin.tandrel.Instance";
constexpr const char* kIntrospection =
    "<node><interface name='com.osterlin.tandrel.Instance'>"
    "<method name='Activate'/></interface></node>";
// org.freedesktop.DBus.RequestName's flag and answers.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
// The answer for a name owned elsewhere when kDoNotQueue is set; without the flag the bus would
// put this process in the name's queue.
constexpr guint32 kExists = 3;
constexpr guint32 kAlreadyOwner = 4;
constexpr int kCallTimeoutMs = 5000;

// Frees the error through its own copy of the pointer, so the caller's pointer is stale
// afterwards; each caller here returns at once.
void logBusError(const char* what, GError* error) {
  g_warning("%s: %s", what, error != nullptr ? error->message : "unknown error");
  g_clear_error(&error);
}

}  // namespace

std::string instanceBusName(const std::filesystem::path& dataDir) {
  std::error_code ignored;
  // Resolves links and ".." so that different spellings of one folder give one name, and accepts a
  // folder that does not exist yet. On failure the result is empty and the path is used as given.
  auto canonical = std::filesystem::weakly_canonical(dataDir, ignored);
  if (canonical.empty()) canonical = dataDir;
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonical.c_str(), -1);
  // The "h" is needed because a part of a bus name may not begin with a digit, which a hex digest
  // can. Half of the 64 digits are kept.
  const std::string name = "com.osterlin.tandrel.Folder.h" + std::string(digest).substr(0, 32);
  g_free(digest);
  return name;
}

SingleInstance::SingleInstance(std::function<void()> onActivate)
    : onActivate_(std::move(onActivate)) {}

SingleInstance::~SingleInstance() {
  // The session connection is shared within the process and can outlive this object, whose address
  // the registration holds; the object is therefore withdrawn before the reference is dropped.
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  g_clear_object(&bus_);
}

void SingleInstance::onMethodCall(GDBusConnection*, const char*, const char*, const char*,
                                  const char* method, GVariant*, GDBusMethodInvocation* invocation,
                                  gpointer self) {
  if (g_strcmp0(method, "Activate") == 0) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->onActivate_) instance->onActivate_();
  }
  // Sent after onActivate_ has run, so the later start, which waits for this reply, ends only once
  // the request was carried out. Its wait is limited to kCallTimeoutMs.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// None means "let the lock decide": there is no bus, a step failed, or this process now owns the
// name. The only value returned is handedOver.
std::optional<SingleInstance::Claim> SingleInstance::claimBusName(const std::string& name) {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus_ == nullptr) {
    g_clear_error(&error);  // no session bus: the lock decides
    return std::nullopt;
  }
  // Answer before owning the name, so a start racing this one is heard.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&SingleInstance::onMethodCall, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, kObjectPath, node->interfaces[0], &vtable,
                                                    this, nullptr, &error);
  g_dbus_node_info_unref(node);
  // An id of 0 means failure. The name is then not requested, as its owner could not answer
  // Activate.
  if (registration_ == 0) {
    logBusError("cannot serve the instance object", error);
    return std::nullopt;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    logBusError("cannot request the instance name", error);
    return std::nullopt;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) return std::nullopt;
  if (answer != kExists) return std::nullopt;
  reply =
      g_dbus_connection_call_sync(bus_, name.c_str(), kObjectPath, kInterface, "Activate", nullptr,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  // The owner may hang or have just ended. The lock tells the two apart: still held gives refused,
  // free gives primary.
  if (reply == nullptr) {
    logBusError("the running copy did not answer", error);
    return std::nullopt;
  }
  g_variant_unref(reply);
  return Claim::handedOver;
}

std::filesystem::path instanceLockFile(const std::filesystem::path& dataDir) {
  // In the user's runtime folder (local, cleared at log-out), not in the
  // data folder, which may not exist yet and is made only once the start
  // passes its first checks.
  const std::string name = instanceBusName(dataDir);
  // Takes the last part of the bus name, "h" and 32 hex digits, so the file is called
  // "h...-quorvel.lock" and matches the name one to one.
  return std::filesystem::path(g_get_user_runtime_dir()) /
         (name.substr(name.rfind('.') + 1) + "-quorvel.lock");
}

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& dataDir) {
  if (auto handed = claimBusName(instanceBusName(dataDir))) return *handed;
  try {
    const auto file = instanceLockFile(dataDir);
    // GLib falls back to the user's cache folder when no runtime folder is set, and that may not
    // exist yet.
    std::filesystem::create_directories(file.parent_path());
    // Kept in a member, so the lock is held beyond this call; an empty result means another
    // process has it.
    lock_ = tandrel::InstanceLock::tryAcquire(file);
  } catch (const std::exception& error) {
    // Without a place for the lock there is nothing to guard with.
    g_warning("cannot lock the data folder: %s", error.what());
    return Claim::primary;
  }
  return lock_ ? Claim::primary : Claim::refused;
}
