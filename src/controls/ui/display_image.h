#pragma once

#include <cairomm/surface.h>
#include <gtkmm/widget.h>

namespace tandrel {

// An RGB image in memory that the widget's display reads without a
// transfer when it is painted onto a window (on X11 a shared-memory image),
// width x height logical pixels at scale; a plain image while the widget
// has no window. Its pixels are left as they were: the caller paints all of
// them. An image handed back (giveBackDisplayImage) of the same size, scale
// and display is taken before a new one is made: a new one clears fresh
// shared memory, page by page, which costs a loaded machine several ms.
// Main thread only.
Cairo::RefPtr<Cairo::ImageSurface> displayImage(Gtk::Widget& widget, int width, int height,
                                                int scale);

// Keeps an image of displayImage for the next one asked for (a few are
// kept, the oldest let go first).
void giveBackDisplayImage(Gtk::Widget& widget, Cairo::RefPtr<Cairo::ImageSurface> image);

}  // namespace tandrel
