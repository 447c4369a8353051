#pragma once

#include <functional>
#include <string>

#include "app/window_manager_client.h"

namespace tandrel {

// How the main window is set up at start-up (logical pixels).
struct WindowOptions {
  int width = 1360;
  int height = 860;
  int minimumWidth = 1100;
  int minimumHeight = 700;
  bool center = true;
  std::string title = "Quorvel";
  TitleBarStyle titleBarStyle = TitleBarStyle::normal;
  bool windowButtonsVisible = true;

  bool operator==(const WindowOptions&) const = default;
};

// Waits until the window can be shown, then in this order: title-bar style,
// leaves full screen, unmaximises, restores, size, centre, minimum size,
// title; then calls ready. A failing call ends the sequence with its
// PlatformException and ready is not called.
void applyWindowOptions(WindowManagerClient& window, const WindowOptions& options,
                        const std::function<void()>& ready);

}  // namespace tandrel
