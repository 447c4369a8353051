#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/method_channel.h"

namespace tandrel::testing {

// Stands in for the runner's tray plug-in: records every call and answers
// "isAvailable" with `available`; clicks are sent back as the plug-in would.
struct FakeTrayPlugin {
  explicit FakeTrayPlugin(Messenger& messenger);

  std::vector<std::string> methods() const;
  // The last menu sent.
  nlohmann::json menu() const;
  // Chooses the menu entry with this key, as a click in the tray would.
  void choose(const std::string& key);

  Messenger& messenger;
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  bool available = true;
};

}  // namespace tandrel::testing
