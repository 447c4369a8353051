#pragma once

typedef struct _GdkScreen GdkScreen;  // NOLINT(bugprone-reserved-identifier): GDK's tag

namespace tandrel {

// The window gets a header bar except on an X11 screen whose window manager
// is not exactly "GNOME Shell"; there it keeps the plain system title bar.
bool wantsHeaderBar(bool x11Screen, const char* windowManagerName);
// The same rule for a real screen (null counts as "not X11").
bool wantsHeaderBar(GdkScreen* screen);

}  // namespace tandrel
