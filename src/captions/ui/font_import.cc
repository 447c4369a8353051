/*
 * Brings a font file into a style editor: one function runs the file chooser and hands the chosen
 * path to the other, which imports it and reports the changed style through the caller's callback.
 */
#include "captions/ui/font_import.h"

#include "captions/font_library.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/weak_widget.h"
#include "core/file_picker.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {

void applyImportedFont(FontLibrary& library, const std::filesystem::path& file,
                       const CaptionStyle& style, const CaptionStyleChanged& onChanged) {
  const auto family = library.importFont(file);
  CaptionStyle next = style;
  next.font = family;
  if (onChanged) onChanged(next, "font");
}

void pickAndImportFont(Gtk::Widget& editor, Messenger& messenger, FontLibrary& library,
                       std::function<CaptionStyle()> style, CaptionStyleChanged onChanged) {
  // Taken before the chooser blocks, because the main loop keeps running meanwhile and may destroy
  // the editor.
  const WeakWidget weak(editor);
  const auto picked = pickSingleFile(messenger, {{currentTexts().font(), {"ttf", "otf"}}});
  // The editor may have closed while the chooser was open.
  if (!picked || !weak.mounted()) return;
  const std::filesystem::path file = picked->path;
  runWithErrorSnackBar(*weak.get(), [&library, file, style = std::move(style),
                                     onChanged = std::move(onChanged)](auto done) {
    // style() is read here, after the chooser, so edits made while it was open are kept.
    applyImportedFont(library, file, style(), onChanged);
    done(Result<void>::success());
  });
}

}  // namespace tandrel
