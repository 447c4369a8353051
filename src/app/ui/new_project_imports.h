#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
struct Project;

// The imports that fill a project just created from the welcome view: the
// link import and the Drive import of the project, done following when
// their dialog closes. Main thread.
void openLinkImportForNewProject(Gtk::Widget& context, Container& container, const Project& project,
                                 std::function<void()> done);
void openDriveImportForNewProject(Gtk::Widget& context, Container& container,
                                  const Project& project, std::function<void()> done);

}  // namespace tandrel
