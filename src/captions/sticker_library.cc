#include "captions/sticker_library.h"

namespace tandrel {

StickerLibrary::StickerLibrary(std::filesystem::path stickersDir,
                               std::filesystem::path bundledStickersDir)
    : stickersDir_(std::move(stickersDir)), bundledStickersDir_(std::move(bundledStickersDir)) {}

void StickerLibrary::installBundledStickers() {
  namespace fs = std::filesystem;
  fs::create_directories(builtInDir());
  if (!fs::is_directory(bundledStickersDir_)) return;
  fs::copy(bundledStickersDir_, builtInDir(),
           fs::copy_options::recursive | fs::copy_options::skip_existing);
}

}  // namespace tandrel
