/*
 * Runs the single-file picker with one image filter and passes on just the path of the picked
 * file.
 */
#include "fx/canvas_image_chooser.h"

#include "core/file_picker.h"
#include "l10n/current_texts.h"

namespace tandrel {

std::optional<std::string> chooseCanvasImage(Messenger& messenger) {
  const auto picked =
      pickSingleFile(messenger, {{currentTexts().image(), {"png", "jpg", "jpeg", "webp"}}});
  if (!picked) return std::nullopt;
  return picked->path;
}

}  // namespace tandrel
