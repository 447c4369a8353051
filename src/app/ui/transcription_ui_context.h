#pragma once

#include "media/transcription_triggers.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

// The transcription triggers' view of a screen: mounted while the widget
// lives inside a window, notices in its message bar, progress dialogs over
// its window. Main thread only.
TranscriptionUiContext transcriptionUiContextOf(Gtk::Widget& widget);

}  // namespace tandrel
