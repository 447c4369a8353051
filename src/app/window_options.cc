/*
 * Returns the window to its normal state before sizing it, so that the size applies to the plain
 * window and not to a maximised or full-screen one.
 */
#include "app/window_options.h"

namespace tandrel {

void applyWindowOptions(WindowManagerClient& window, const WindowOptions& options,
                        const std::function<void()>& ready) {
  window.waitUntilReadyToShow();
  window.setTitleBarStyle(options.titleBarStyle, options.windowButtonsVisible);
  if (window.isFullScreen()) window.setFullScreen(false);
  if (window.isMaximized()) window.unmaximize();
  if (window.isMinimized()) window.restore();
  window.setSize(options.width, options.height);
  // Centring depends on the size, so it follows setSize.
  if (options.center) window.center();
  window.setMinimumSize(options.minimumWidth, options.minimumHeight);
  window.setTitle(options.title);
  if (ready) ready();
}

}  // namespace tandrel
