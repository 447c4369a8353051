#pragma once

#include <string>

#include "core/method_channel.h"

typedef struct _GtkWindow GtkWindow;  // NOLINT(bugprone-reserved-identifier): GTK's tag

namespace tandrel {

// What a plug-in gets when it registers: the view's messenger, to install its
// channel handlers (ChannelSide::platform), and the main window.
struct PluginRegistrar {
  std::string pluginName;
  Messenger& messenger;
  GtkWindow* window = nullptr;

  // The platform end of a channel of this plug-in.
  MethodChannel channel(const std::string& name) const {
    return MethodChannel(messenger, name, ChannelSide::platform);
  }
};

// Every plug-in of the runner exposes one function of this form:
//   void register<Name>Plugin(tandrel::PluginRegistrar& registrar);
// e.g. registerSecureStoragePlugin, registerFileChooserPlugin,
// registerWindowManagerPlugin.

}  // namespace tandrel
