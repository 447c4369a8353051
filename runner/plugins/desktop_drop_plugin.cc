/*
 * Hands the desktop-drop channel to registerUnimplementedChannel and handles no calls itself.
 */
#include "plugins/plugins.h"
#include "plugins/unimplemented_channel.h"

namespace tandrel {

void registerDesktopDropPlugin(PluginRegistrar& registrar) {
  registerUnimplementedChannel(registrar, channels::kDesktopDrop);
}

}  // namespace tandrel
