#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "core/notifier.h"

namespace tandrel {

class SettingsRepository;

// The application configuration the cloud service hands out; cached in the
// setting "cloud_config".
struct RemoteAppConfig {
  // The support contact the About page links to; JSON "contact_whatsapp".
  std::optional<std::string> supportContact;
  bool operator==(const RemoteAppConfig&) const = default;
};

inline constexpr const char* kCloudConfigSetting = "cloud_config";

// Lenient: anything but an object, and a contact that is not a non-blank
// text, read as absent; the contact is trimmed.
RemoteAppConfig remoteAppConfigFromJson(const nlohmann::json& json);
// An object that holds "contact_whatsapp" only when there is a contact.
nlohmann::json toJson(const RemoteAppConfig& config);
// The cached text: missing, empty or not JSON gives the default.
RemoteAppConfig remoteAppConfigFromCache(const std::optional<std::string>& text);

// The current remote configuration: first the cached one, then each one a
// sign-in reply hands over. Main thread only.
class RemoteConfigNotifier : public Notifier<RemoteAppConfig> {
 public:
  using Notifier::Notifier;
  void set(RemoteAppConfig config) { setState(std::move(config)); }
};

// Reads the configuration from `object`, writes its JSON text to the setting
// "cloud_config" (blocking; not on the database worker) and then publishes
// it: at once on the main thread, else posted there before this returns, so
// work completed after it sees the new value. The settings record in memory
// is not rebuilt for this key.
void storeRemoteConfig(const SettingsRepository& settings,
                       const std::weak_ptr<RemoteConfigNotifier>& notifier,
                       const nlohmann::json& object);

}  // namespace tandrel
