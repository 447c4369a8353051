/*
 * Checks two separate pieces of start-up behaviour: when the window gets a GTK header bar, and
 * what fl_register_plugins leaves in a fresh registry. The second test goes through the real
 * registry and messenger, so it sees the registered names as well as the handlers.
 */
#include "plugins/plugins.h"

#include <gtest/gtest.h>

#include "platform/plugin_registry.h"
#include "title_bar.h"

namespace tandrel {
namespace {

// Without X11 the name plays no part and the header bar is wanted. On X11 only the exact,
// case-sensitive name "GNOME Shell" gives one, and a null name counts as no match.
TEST(TitleBar, HeaderBarExceptUnderAnotherX11WindowManager) {
  const struct {
    bool x11;
    const char* windowManager;
    bool headerBar;
  } cases[] = {
      {false, nullptr, true},          // Wayland or no screen
      {true, "GNOME Shell", true},     //
      {true, "Mutter", false},         //
      {true, "unknown", false},        // no window manager (Xvfb)
      {true, "GNOME Shell 2", false},  // the name must match exactly
      {true, "gnome shell", false},    //
      {true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowManager ? c.windowManager : "(none)");
    EXPECT_EQ(wantsHeaderBar(c.x11, c.windowManager), c.headerBar);
  }
}

TEST(Plugins, TenPluginsRegisterTheirChannelsInTheFixedOrder) {
  Messenger messenger;
  PluginRegistry registry(messenger);
  fl_register_plugins(registry);
  // Comparing whole vectors fixes the order and catches an extra plug-in; the loop below only
  // proves that each channel has a handler.
  EXPECT_EQ(registry.pluginNames(),
            (std::vector<std::string>{"DesktopDropPlugin", "FileChooserPlugin",
                                      "SecureStoragePlugin", "NotificationsPlugin",
                                      "PlayerLibrariesPlugin", "PlayerVideoPlugin", "ScreenPlugin",
                                      "TrayPlugin", "UrlLauncherPlugin", "WindowManagerPlugin"}));
  for (const char* channel :
       {channels::kDesktopDrop, channels::kFileChooser, channels::kSecureStorage,
        channels::kNotifications, channels::kPlayerLibraries, channels::kPlayerVideo,
        channels::kScreen, channels::kTray, channels::kUrlLauncher, channels::kWindowManager}) {
    EXPECT_TRUE(messenger.hasHandler(ChannelSide::platform, channel)) << channel;
  }
}

}  // namespace
}  // namespace tandrel
