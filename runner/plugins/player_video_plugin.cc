/*
 * Hands the player-video channel to registerUnimplementedChannel and handles no calls itself.
 */
#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerPlayerVideoPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kPlayerVideo);
}

}  // namespace tandrel
