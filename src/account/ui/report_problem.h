#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;

// "GTK" and the running toolkit's version, e.g. "GTK 3.24.38".
std::string toolkitVersionText();

// The "Report a problem" action. With the cloud service configured it runs
// openFeedback (the feedback dialog, kind bug). Otherwise it builds the
// diagnostics report on a worker (with the log folder only while
// "crash_reports" is on), puts it on the clipboard and, while the context is
// shown, says so in its message bar; a failure shows there instead.
void reportProblem(Gtk::Widget& context, Container& container,
                   const std::function<void(Gtk::Widget&)>& openFeedback);

}  // namespace tandrel
