#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
struct MediaAsset;

// The action of a source card's menu, given the chosen value: "reveal"
// shows the source's file in the file manager, "reanalyze" queues its
// analysis again (without automatic transcription), "delete" asks first
// (the message says whether the file stays, for a linked source, or the
// project's copy goes) and then deletes the source with its files. Other
// values do nothing. Errors are logged; the card shows no message. Main
// thread.
void onSourceMenuSelected(Gtk::Widget& context, Container& container, const std::string& value,
                          const MediaAsset& asset);

}  // namespace tandrel
