#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
struct MediaAsset;

// Asks how to cut the source and acts on the answer while the context is
// still shown: the AI clipping page, a new reel numbered after the project's
// reels opened on the clipping screen with this source, or a video-kind reel
// of the whole source opened in the editor. Errors show in the context's
// message bar. onClosed runs once the question is answered (also when
// dismissed). Main thread.
void startFromSource(Gtk::Widget& context, Container& container, const MediaAsset& asset,
                     std::function<void(const std::string&)> navigate,
                     std::function<void()> onClosed = {});

}  // namespace tandrel
