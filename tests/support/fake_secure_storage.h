#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/method_channel.h"

namespace tandrel::testing {

// A secure-storage plug-in over a map. `failing` makes every call answer as
// a missing Secret Service does; `failingMethods` only those methods
// ("read", "write", "delete"). Set them before the calls; `stored` and
// `calls` are read after them.
class FakeSecureStorage {
 public:
  explicit FakeSecureStorage(Messenger& messenger) {
    MethodChannel(messenger, channels::kSecureStorage, ChannelSide::platform)
        .setMethodCallHandler(
            [this](const std::string& method, const nlohmann::json& args) -> nlohmann::json {
              std::lock_guard lock(mutex);
              const auto key = args.at("key").get<std::string>();
              calls.push_back(method + " " + key);
              if (failing || failingMethods.contains(method)) {
                throw PlatformException("no_service", "org.freedesktop.secrets not found");
              }
              if (method == "read") {
                return stored.contains(key) ? nlohmann::json(stored[key]) : nlohmann::json();
              }
              if (method == "write") stored[key] = args.at("value").get<std::string>();
              if (method == "delete") stored.erase(key);
              return nullptr;
            });
  }
  std::mutex mutex;
  std::map<std::string, std::string> stored;
  std::vector<std::string> calls;
  bool failing = false;
  std::set<std::string> failingMethods;
};

}  // namespace tandrel::testing
