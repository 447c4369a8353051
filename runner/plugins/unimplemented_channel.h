#pragma once

#include <nlohmann/json.hpp>

#include "platform/plugin_registrar.h"

namespace tandrel {

// Answers every call on the channel with PlatformException("unimplemented"),
// for a plug-in whose features have not arrived yet.
inline void registerUnimplementedChannel(PluginRegistrar& registrar, const char* channel) {
  registrar.channel(channel).setMethodCallHandler(
      [channel](const std::string& method, const nlohmann::json&) -> nlohmann::json {
        throw PlatformException("unimplemented",
                                method + " is not implemented on channel " + channel);
      });
}

}  // namespace tandrel
