#pragma once

#include <optional>
#include <string>

namespace tandrel {

class Messenger;

// Asks the file chooser for one picture for the canvas background: a single
// type group, labelled with the catalogue's word for images, of png, jpg,
// jpeg and webp files. The chosen file's path, or none when the user
// cancelled. Main thread; blocks until the chooser closes while the main
// loop keeps running, so callers must check that their widget still exists.
std::optional<std::string> chooseCanvasImage(Messenger& messenger);

}  // namespace tandrel
