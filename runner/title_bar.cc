/*
 * Decides whether the window gets a header bar. The GdkScreen overload only gathers the facts for
 * the other one, which holds the rule; without GDK's X11 backend the answer is always true.
 */
#include "title_bar.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstring>

namespace tandrel {

bool wantsHeaderBar(bool x11Screen, const char* windowManagerName) {
  if (!x11Screen) return true;
  return windowManagerName != nullptr && std::strcmp(windowManagerName, "GNOME Shell") == 0;
}

bool wantsHeaderBar(GdkScreen* screen) {
#ifdef GDK_WINDOWING_X11
  if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
    return wantsHeaderBar(true, gdk_x11_screen_get_window_manager_name(screen));
  }
#endif
  return wantsHeaderBar(false, nullptr);
}

}  // namespace tandrel
