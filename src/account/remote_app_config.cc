/*
 * Converts the remote configuration between JSON and RemoteAppConfig, and stores and publishes a
 * new one. Parsing and writing share one member name, so what storeRemoteConfig caches can be read
 * back by remoteAppConfigFromCache.
 */
#include "account/remote_app_config.h"

#include <nlohmann/json.hpp>

#include "core/main_loop.h"
#include "core/settings_repository.h"
#include "core/trim_white_space.h"

namespace tandrel {

RemoteAppConfig remoteAppConfigFromJson(const nlohmann::json& json) {
  RemoteAppConfig config;
  if (!json.is_object()) return config;
  const auto contact = json.find("contact_whatsapp");
  if (contact == json.end() || !contact->is_string()) return config;
  auto trimmed = trimWhiteSpace(contact->get<std::string>());
  if (!trimmed.empty()) config.supportContact = std::move(trimmed);
  return config;
}

nlohmann::json toJson(const RemoteAppConfig& config) {
  auto json = nlohmann::json::object();
  if (config.supportContact) json["contact_whatsapp"] = *config.supportContact;
  return json;
}

RemoteAppConfig remoteAppConfigFromCache(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  // The false argument turns off exceptions: malformed text gives a discarded value instead.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) return {};
  return remoteAppConfigFromJson(json);
}

void storeRemoteConfig(const SettingsRepository& settings,
                       const std::weak_ptr<RemoteConfigNotifier>& notifier,
                       const nlohmann::json& object) {
  auto config = remoteAppConfigFromJson(object);
  // Writes the parsed form, not the object received: other members are dropped and the contact is
  // stored trimmed.
  settings.setValue(kCloudConfigSetting, toJson(config).dump()).get();
  auto publish = [notifier, config = std::move(config)] {
    // If the notifier is gone by now, nothing is published, but the setting has been written.
    if (auto alive = notifier.lock()) alive->set(config);
  };
  if (isMainThread()) {
    publish();
  } else {
    postToMain(std::move(publish));
  }
}

}  // namespace tandrel
