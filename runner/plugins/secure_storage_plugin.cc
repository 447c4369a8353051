/*
 * Hands the secure-storage channel to registerUnimplementedChannel and handles no calls itself.
 */
#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerSecureStoragePlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kSecureStorage);
}

}  // namespace tandrel
