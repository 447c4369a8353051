#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_failure.h"

namespace tandrel {

class Messenger;

// The keyring would not change a secret (a sign-in that stays stored after
// signing out, for example); this run goes on without it.
class SecretStoreFailure : public AppFailure {
 public:
  using AppFailure::AppFailure;
  std::string_view typeName() const override { return "SecretStoreFailure"; }
};

// Where a written secret went.
enum class SecretPersistence {
  // The desktop's Secret Service holds it across runs.
  stored,
  // Only this run holds it: the Secret Service is unavailable.
  memoryOnly,
};

// Secrets (API key, sign-in credentials, session token) in the desktop's
// Secret Service through the secure-storage channel, with an in-memory
// fallback once the service fails. Thread-safe: mutex guards cache, fallback
// and memoryOnly; channel calls are made outside the lock.
class SecretStore {
 public:
  explicit SecretStore(Messenger& messenger) : messenger_(messenger) {}

  std::optional<std::string> read(const std::string& key);
  // None deletes. Tells whether the value outlives this run, so screens can
  // warn when it does not.
  SecretPersistence write(const std::string& key, const std::optional<std::string>& value);
  bool isMemoryOnly() const;

 private:
  void switchToMemory(const std::exception& error);

  Messenger& messenger_;
  mutable std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> cache_;
  std::map<std::string, std::string> fallback_;
  bool memoryOnly_ = false;
};

}  // namespace tandrel
