#pragma once

#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

// A managed label for under a tile's picture: centred, at most two lines
// wrapped at the tile's width (it asks for no width of its own), then an
// ellipsis.
Gtk::Label* makeTileLabel(const std::string& text);

}  // namespace tandrel
