#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerUrlLauncherPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kUrlLauncher);
}

}  // namespace tandrel
