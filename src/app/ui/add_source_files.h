#pragma once

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class Messenger;
struct Project;

// The project screen's add-files action: lets the user pick media files
// (images are not offered) and imports them into the project with the copy
// and auto-transcribe settings, once the screen is still shown; an error
// shows in the screen's message bar. Main thread; blocks while the chooser
// is open.
void addSourceFiles(Gtk::Widget& screen, Container& container, Messenger& messenger,
                    const Project& project);

}  // namespace tandrel
