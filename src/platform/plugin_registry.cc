/*
 * Notes the plug-in's name, then builds its registrar from the shared messenger and the window
 * held at that moment.
 */
#include "platform/plugin_registry.h"

namespace tandrel {

PluginRegistrar PluginRegistry::registrarForPlugin(const std::string& pluginName) {
  pluginNames_.push_back(pluginName);
  return PluginRegistrar{pluginName, messenger_, window_};
}

}  // namespace tandrel
