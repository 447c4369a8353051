/*
 * Reads and writes secrets through the secure-storage channel, with a cache in front and a map in
 * memory as the substitute. Both methods check the shared state under the lock, release it for the
 * channel call, and lock again to record the result. The first PlatformException sets memoryOnly_,
 * which is never cleared, so later calls use fallback_ alone.
 */
#include "core/secret_store.h"

#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "core/method_channel.h"

namespace tandrel {
namespace {

// No option applies on Linux; the plug-in uses its defaults.
nlohmann::json options() { return nlohmann::json::object(); }

std::optional<std::string> fallbackValue(const std::map<std::string, std::string>& fallback,
                                         const std::string& key) {
  const auto it = fallback.find(key);
  if (it == fallback.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// The caller must already hold mutex_, because this changes memoryOnly_ without locking.
void SecretStore::switchToMemory(const std::exception& error) {
  logger("SecretStore")
      .log(log_level::kWarning, "secret service unavailable, keeping secrets in memory",
           std::string(error.what()));
  memoryOnly_ = true;
}

std::optional<std::string> SecretStore::read(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    if (memoryOnly_) return fallbackValue(fallback_, key);
    // A cached "no value" is a hit too, so a key known to be absent does not go to the channel
    // again.
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  const MethodChannel channel(messenger_, channels::kSecureStorage);
  try {
    const auto answer = channel.invoke("read", {{"key", key}, {"options", options()}});
    std::optional<std::string> value;
    // An answer that is not a string, such as null, counts as no value.
    if (answer.is_string()) value = answer.get<std::string>();
    std::lock_guard lock(mutex_);
    cache_[key] = value;
    return value;
  } catch (const PlatformException& error) {
    std::lock_guard lock(mutex_);
    switchToMemory(error);
    return fallbackValue(fallback_, key);
  }
}

SecretPersistence SecretStore::write(const std::string& key,
                                     const std::optional<std::string>& value) {
  // Both places that call this hold mutex_. It keeps or erases the value in fallback_, where read
  // looks once memoryOnly_ is set.
  const auto writeFallback = [&] {
    if (value) {
      fallback_[key] = *value;
    } else {
      fallback_.erase(key);
    }
    return SecretPersistence::memoryOnly;
  };
  {
    std::lock_guard lock(mutex_);
    if (memoryOnly_) return writeFallback();
  }
  const MethodChannel channel(messenger_, channels::kSecureStorage);
  try {
    if (value) {
      channel.invoke("write", {{"key", key}, {"value", *value}, {"options", options()}});
    } else {
      channel.invoke("delete", {{"key", key}, {"options", options()}});
    }
    std::lock_guard lock(mutex_);
    // Updated only after the channel call succeeded, so the cache does not take on a value the
    // service refused. A deletion is cached as "no value".
    cache_[key] = value;
    return SecretPersistence::stored;
  } catch (const PlatformException& error) {
    std::lock_guard lock(mutex_);
    switchToMemory(error);
    return writeFallback();
  }
}

bool SecretStore::isMemoryOnly() const {
  std::lock_guard lock(mutex_);
  return memoryOnly_;
}

}  // namespace tandrel
