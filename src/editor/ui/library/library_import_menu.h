#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class LibraryPanel;
struct Project;

// Opens the import sources of a project over the context and runs
// localImport for local files; done follows when whatever was chosen ends
// (at once after a cancel).
using ImportSourceChooser =
    std::function<void(Gtk::Widget& context, Container& container, const Project& project,
                       std::function<void()> localImport, std::function<void()> done)>;

// The library panel's import action. Nothing while the panel is importing;
// else it is importing until the chooser ends, which is opened for the open
// reel's project while the panel is still shown, with the panel's media
// import for local files. The flag is cleared while the panel lives, also
// after a failure, which then shows in the panel's message bar. Without a
// project nothing opens. Main thread.
void openImportMenu(LibraryPanel& panel, const ImportSourceChooser& choose);

}  // namespace tandrel
