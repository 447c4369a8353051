#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerFileChooserPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kFileChooser);
}

}  // namespace tandrel
