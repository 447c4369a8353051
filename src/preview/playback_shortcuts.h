#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

class PreviewPlayer;

// Command id and handler pairs, in the order a screen hands them on.
using ShortcutActionList = std::vector<std::pair<std::string, std::function<void()>>>;

// The ten playback commands of a screen that plays one source in a
// PreviewPlayer (the clipping screen, the asset screen): play/stop, the
// player's own J/K/L shuttle (its stored forward rate), frame and second
// steps, start and end. The player must outlive the handlers; each starts
// its work without waiting for it.
ShortcutActionList playbackShortcutActions(PreviewPlayer& player);

}  // namespace tandrel
