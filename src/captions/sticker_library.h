#pragma once

#include <filesystem>
#include <functional>

namespace tandrel {

// The stickers the editor offers: the built-in emoji set is copied from the
// application's assets into "twemoji" inside the stickers folder.
class StickerLibrary {
 public:
  StickerLibrary(std::filesystem::path stickersDir, std::filesystem::path bundledStickersDir);

  const std::filesystem::path& stickersDir() const { return stickersDir_; }
  std::filesystem::path builtInDir() const { return stickersDir_ / "twemoji"; }
  // Where the user's own stickers are copied.
  std::filesystem::path importedDirectory() const { return stickersDir_ / "imported"; }

  // Copies the bundled stickers (files already there are kept). Throws
  // std::filesystem::filesystem_error when the folder cannot be made or a
  // file cannot be copied; no bundled stickers is not an error.
  void installBundledStickers();

 private:
  std::filesystem::path stickersDir_;
  std::filesystem::path bundledStickersDir_;
};

// Copies the user's file into the library's imported folder under its stem
// (case kept) with the lower-cased extension, "-2", "-3", ... while the name
// is taken, and answers the new path. The copy is written to a part name
// and renamed without replacing anything; a failed copy leaves no file.
// `copy` writes the source to the part file (a plain file copy by default).
// Throws std::filesystem::filesystem_error.
std::filesystem::path importFileCopy(
    const StickerLibrary& stickers, const std::filesystem::path& source,
    const std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>&
        copy = {});

}  // namespace tandrel
