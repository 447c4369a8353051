/*
 * Walks a constant table of plug-in names and registration functions, and for each entry asks the
 * registry for a registrar under that name and passes it on. A plug-in takes part only through its
 * row in the table.
 */
#include "plugins/plugins.h"

#include "platform/plugin_registry.h"

namespace {

struct Plugin {
  const char* name;
  void (*registerPlugin)(tandrel::PluginRegistrar&);
};

// The order is fixed: the application relies on nothing else.
constexpr Plugin kPlugins[] = {
    {"DesktopDropPlugin", tandrel::registerDesktopDropPlugin},
    {"FileChooserPlugin", tandrel::registerFileChooserPlugin},
    {"SecureStoragePlugin", tandrel::registerSecureStoragePlugin},
    {"NotificationsPlugin", tandrel::registerNotificationsPlugin},
    {"PlayerLibrariesPlugin", tandrel::registerPlayerLibrariesPlugin},
    {"PlayerVideoPlugin", tandrel::registerPlayerVideoPlugin},
    {"ScreenPlugin", tandrel::registerScreenPlugin},
    {"TrayPlugin", tandrel::registerTrayPlugin},
    {"UrlLauncherPlugin", tandrel::registerUrlLauncherPlugin},
    {"WindowManagerPlugin", tandrel::registerWindowManagerPlugin},
};

}  // namespace

void fl_register_plugins(tandrel::PluginRegistry& registry) {
  for (const Plugin& plugin : kPlugins) {
    // The registrar is a local of this pass, so a registration function must not keep a reference
    // to it.
    tandrel::PluginRegistrar registrar = registry.registrarForPlugin(plugin.name);
    plugin.registerPlugin(registrar);
  }
}
