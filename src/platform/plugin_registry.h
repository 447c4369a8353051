#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "platform/plugin_registrar.h"

namespace tandrel {

// Hands out the registrars through which the runner's plug-ins install their
// channel handlers, and remembers the plug-ins in the order they asked.
// Main thread only.
class TANDREL_EXPORT PluginRegistry {
 public:
  explicit PluginRegistry(Messenger& messenger) : messenger_(messenger) {}
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;

  // The window that registrars hand to their plug-ins (may be null).
  void setWindow(GtkWindow* window) { window_ = window; }
  GtkWindow* window() const { return window_; }

  PluginRegistrar registrarForPlugin(const std::string& pluginName);
  // Names given to registrarForPlugin, in order.
  const std::vector<std::string>& pluginNames() const { return pluginNames_; }

 private:
  Messenger& messenger_;
  GtkWindow* window_ = nullptr;
  std::vector<std::string> pluginNames_;
};

}  // namespace tandrel
