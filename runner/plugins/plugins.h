/*
 * Declares one registration function per plug-in and the call that runs them all. The table in
 * plugins.cc refers to these functions, so a new plug-in needs both a declaration here and a row
 * there.
 */
#pragma once

#include "platform/plugin_registrar.h"

namespace tandrel {
// Only a reference is passed below, so the full type is not needed.
class PluginRegistry;

void registerDesktopDropPlugin(PluginRegistrar& registrar);
void registerFileChooserPlugin(PluginRegistrar& registrar);
void registerSecureStoragePlugin(PluginRegistrar& registrar);
void registerNotificationsPlugin(PluginRegistrar& registrar);
void registerPlayerLibrariesPlugin(PluginRegistrar& registrar);
void registerPlayerVideoPlugin(PluginRegistrar& registrar);
void registerScreenPlugin(PluginRegistrar& registrar);
void registerTrayPlugin(PluginRegistrar& registrar);
void registerUrlLauncherPlugin(PluginRegistrar& registrar);
void registerWindowManagerPlugin(PluginRegistrar& registrar);
}  // namespace tandrel

// Registers the ten plug-ins with the view's registry, in the fixed order.
void fl_register_plugins(tandrel::PluginRegistry& registry);
