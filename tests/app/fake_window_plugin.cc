/*
 * Installs a platform-side handler on the window manager channel that logs each incoming call and
 * then answers it from what the test has set up.
 */
#include "fake_window_plugin.h"

namespace tandrel::testing {

FakeWindowPlugin::FakeWindowPlugin(Messenger& messenger) {
  MethodChannel(messenger, channels::kWindowManager, ChannelSide::platform)
      .setMethodCallHandler([this](const std::string& method, const nlohmann::json& arguments) {
        // Recorded before the failure check, so a call that throws still shows up in calls.
        calls.emplace_back(method, arguments);
        if (method == failOn) throw PlatformException("failed", method + " failed");
        if (auto it = state.find(method); it != state.end()) return nlohmann::json(it->second);
        return nlohmann::json();
      });
}

std::vector<std::string> FakeWindowPlugin::methods() const {
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.first);
  return names;
}

}  // namespace tandrel::testing
