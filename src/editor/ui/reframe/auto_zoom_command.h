#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class TimelineController;

// The editor's auto-zoom command (see runAutoZoomWith) with the options
// dialog, the transcription and face-analysis progress dialogs and the
// messages of the screen around the context. `editor` is the editor's life
// token. Main thread only.
void runAutoZoom(Gtk::Widget& context, Container& container, TimelineController& controller,
                 std::optional<std::string> segmentId, std::weak_ptr<const void> editor);

}  // namespace tandrel
