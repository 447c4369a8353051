#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/instance_lock.h"

// One running copy per data folder, so two copies never write the same
// database. The first start owns a session-bus name made from the folder
// and answers "Activate" by showing its window; a later start asks it to and
// ends. Whatever the bus says, the copy that runs also holds an flock on a
// file named after the folder in the user's runtime folder, which alone
// decides without a session bus.
// Main thread only.
class SingleInstance {
 public:
  enum class Claim {
    // This process runs on the folder.
    primary,
    // The running copy was asked to show its window.
    handedOver,
    // Another copy holds the folder and could not be reached.
    refused,
  };

  // onActivate runs on the main loop when a later start asks for the window.
  explicit SingleInstance(std::function<void()> onActivate);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Claim claim(const std::filesystem::path& dataDir);

 private:
  static void onMethodCall(GDBusConnection* connection, const char* sender, const char* path,
                           const char* interface, const char* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  // Owns name on the bus or asks its owner to show the window.
  std::optional<Claim> claimBusName(const std::string& name);

  std::function<void()> onActivate_;
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  std::optional<tandrel::InstanceLock> lock_;
};

// The bus name of the copy running on dataDir.
std::string instanceBusName(const std::filesystem::path& dataDir);
// The file the copy running on dataDir holds its lock on.
std::filesystem::path instanceLockFile(const std::filesystem::path& dataDir);
