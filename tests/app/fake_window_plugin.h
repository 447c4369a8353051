#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "core/method_channel.h"

namespace tandrel::testing {

// Stands in for the runner's window plug-in: records every call (method
// name, and arguments when there are any) and answers the state queries
// from `state`. A method named in failOn answers with a PlatformException.
struct FakeWindowPlugin {
  explicit FakeWindowPlugin(Messenger& messenger);

  std::vector<std::string> methods() const;
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  std::map<std::string, bool> state{
      {"isFullScreen", false}, {"isMaximized", false}, {"isMinimized", false}};
  std::string failOn;
};

}  // namespace tandrel::testing
