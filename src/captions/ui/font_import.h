#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "captions/caption_style.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class FontLibrary;
class Messenger;

using CaptionStyleChanged = std::function<void(const CaptionStyle& style, const std::string& key)>;

// Imports the font file into the library and reports the style with the
// font's family under the key "font". Throws what the import throws (a
// ValidationFailure for a file that is no font); nothing is reported then.
void applyImportedFont(FontLibrary& library, const std::filesystem::path& file,
                       const CaptionStyle& style, const CaptionStyleChanged& onChanged);

// The font import of a style editor: the desktop file chooser with one group
// of "ttf" and "otf" files labelled with the catalogue's font word, then,
// when a file was chosen and the editor is still on screen,
// applyImportedFont on the editor's present style under
// runWithErrorSnackBar, so a failure shows its message and changes nothing.
// Main thread; the chooser blocks while the main loop runs on.
void pickAndImportFont(Gtk::Widget& editor, Messenger& messenger, FontLibrary& library,
                       std::function<CaptionStyle()> style, CaptionStyleChanged onChanged);

}  // namespace tandrel
