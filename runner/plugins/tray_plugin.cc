#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerTrayPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kTray);
}

}  // namespace tandrel
