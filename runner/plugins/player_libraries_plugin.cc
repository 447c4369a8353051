/*
 * Hands the player-libraries channel to registerUnimplementedChannel and handles no calls itself.
 */
#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerPlayerLibrariesPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kPlayerLibraries);
}

}  // namespace tandrel
