/*
 * Answers the tray channel from the platform side and records each call in order. That record is
 * the only state: menu() searches it for the latest menu, and choose() looks up a key there and
 * sends the entry's id to the application as a click.
 */
#include "fake_tray_plugin.h"

#include <stdexcept>

namespace tandrel::testing {

FakeTrayPlugin::FakeTrayPlugin(Messenger& m) : messenger(m) {
  MethodChannel(messenger, channels::kTray, ChannelSide::platform)
      .setMethodCallHandler([this](const std::string& method, const nlohmann::json& arguments) {
        calls.emplace_back(method, arguments);
        if (method == "isAvailable") return nlohmann::json(available);
        return nlohmann::json();
      });
}

std::vector<std::string> FakeTrayPlugin::methods() const {
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.first);
  return names;
}

nlohmann::json FakeTrayPlugin::menu() const {
  // Searched from the back so that the newest menu wins.
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->first == "setContextMenu") return it->second.at("items");
  }
  return nlohmann::json::array();
}

void FakeTrayPlugin::choose(const std::string& key) {
  for (const auto& item : menu()) {
    if (item.at("key") == key) {
      messenger.send(ChannelSide::application, channels::kTray, "onTrayMenuItemClick",
                     {{"id", item.at("id")}});
      return;
    }
  }
  // Throwing makes a mistyped key fail the test instead of passing as a click without effect.
  throw std::invalid_argument("no tray menu entry " + key);
}

}  // namespace tandrel::testing
