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
// screen's font options and resolution), as the widgets draw them. Then
// the toolkit's own symbolic icons (spinners, arrows, checks), whose first
// one loads the icon theme's index and the SVG loader, one per turn too.
//
// Starts once per process: a later call only adds its `done`, called on the
// main loop when all is loaded (in a later turn when it already is).
// Main thread only.
void warmUpFontsAndIcons(std::function<void()> done = {});

// warmUpFontsAndIcons() after `widget`'s next drawn frame: the application's first
// frame is not held up by it.
void warmUpFontsAndIconsAfterNextFrame(Gtk::Widget& widget);

}  // namespace tandrel
