#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace tandrel {

// Makes a widget a drop destination for files ("text/uri-list"). onHover
// gets true when a drag enters and false when it leaves or drops; onDrop
// gets the dropped URIs as they came.
struct FileDropCallbacks {
  std::function<void(bool)> onHover;
  std::function<void(const std::vector<std::string>& uris)> onDrop;
};
void enableFileDrop(Gtk::Widget& widget, FileDropCallbacks callbacks);

}  // namespace tandrel
