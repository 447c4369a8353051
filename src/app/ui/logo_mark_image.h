#pragma once

#include <glibmm/refptr.h>

namespace Gdk {
class Pixbuf;
}
namespace Gtk {
class Image;
}

namespace tandrel {

// A new image of the logo mark ("brand/logo_mark.png" of the assets) scaled
// to `size` pixels high, keeping its aspect ratio. When the file cannot be
// read the image is empty but keeps the size, and a warning is logged.
Gtk::Image* logoMarkImage(int size);

// The logo mark scaled to `size` pixels high, keeping its aspect ratio, kept
// per size for the run (do not modify it); null (and a warning logged) when
// the file cannot be read. Main thread only.
Glib::RefPtr<Gdk::Pixbuf> logoMarkPixbuf(int size);

}  // namespace tandrel
