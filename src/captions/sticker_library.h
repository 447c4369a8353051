#pragma once

#include <filesystem>

namespace tandrel {

// The stickers the editor offers: the built-in emoji set is copied from the
// application's assets into "twemoji" inside the stickers folder.
class StickerLibrary {
 public:
  StickerLibrary(std::filesystem::path stickersDir, std::filesystem::path bundledStickersDir);

  const std::filesystem::path& stickersDir() const { return stickersDir_; }
  std::filesystem::path builtInDir() const { return stickersDir_ / "twemoji"; }

  // Copies the bundled stickers (files already there are kept). Throws
  // std::filesystem::filesystem_error when the folder cannot be made or a
  // file cannot be copied; no bundled stickers is not an error.
  void installBundledStickers();

 private:
  std::filesystem::path stickersDir_;
  std::filesystem::path bundledStickersDir_;
};

}  // namespace tandrel
