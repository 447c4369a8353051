#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerNotificationsPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kNotifications);
}

}  // namespace tandrel
