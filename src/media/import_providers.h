#pragma once

#include <functional>

#include "core/provider.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
struct Project;

// Opens the Drive import of a project from a context and calls done when it
// has closed (at once when nothing opened).
using DriveImportOpener = std::function<void(Gtk::Widget& context, Container& container,
                                             const Project& project, std::function<void()> done)>;

// The Drive import, once there is one; empty until then, and every Drive
// entry is disabled while it is empty.
extern const Provider<DriveImportOpener> driveImportOpenerProvider;

}  // namespace tandrel
