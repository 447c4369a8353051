#pragma once

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class TimelineController;

// The keyword action of the captions panel: asks the AI model for the
// words to highlight in the words spoken inside the reel's cuts and stores
// them as the track's keywords (one undoable commit), then names them in
// the message bar. A refusal or failure shows an error message bar and
// changes nothing; once the panel is gone, nothing more happens. Main
// thread; the controller outlives the panel.
void suggestCaptionKeywords(Gtk::Widget& panel, Container& container,
                            TimelineController& controller);

}  // namespace tandrel
