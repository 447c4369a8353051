/*
 * Hands the screen channel to registerUnimplementedChannel and handles no calls itself.
 */
#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerScreenPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kScreen);
}

}  // namespace tandrel
