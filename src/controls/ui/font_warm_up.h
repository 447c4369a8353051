#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace tandrel {

// The fonts the application's text and icons are drawn in, loaded ahead of
// their first use: loading a font (fontconfig's match, the face, each pixel
// size's hinting program, the common glyphs) costs about 1-4 ms of the main
// thread the first time in a process, and a page that shows many new fonts
// in one frame (the editor) otherwise pays tens of ms in that frame.
//
// Each main-loop turn loads one font (a family, weight and pixel size) at
// low priority, so input and frames go first. The fonts are those of the
// widgets' own text (the style's family in the weights and pixel sizes the
// style sheet and the painters use, the monospaced family) and of the icon
// font in the sizes the icons use, through a widget's text context (the
// screen's font options and resolution), as the widgets draw them.
//
// Starts once per process: a later call only adds its `done`, called on the
// main loop when every font is loaded (at once when they already are).
// Main thread only.
void warmUpFonts(std::function<void()> done = {});

// warmUpFonts() after `widget`'s next drawn frame: the application's first
// frame is not held up by it.
void warmUpFontsAfterNextFrame(Gtk::Widget& widget);

}  // namespace tandrel
