#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

class Messenger;

// One built-in sticker: the emoji (the tile's tooltip) and its file name,
// the lower-case hexadecimal code point with ".png".
struct BuiltInSticker {
  std::string_view emoji;
  std::string_view file;
};

// The 62 built-in stickers in display order.
const std::vector<BuiltInSticker>& builtInStickers();

// The extensions of the image files stickers and image overlays accept, in
// lower case without the dot: png, jpg, jpeg, webp, gif.
const std::vector<std::string>& imageFileExtensions();
// Whether the path's extension is one of them, in any letter case.
bool hasImageFileExtension(const std::filesystem::path& path);

// The stickers the editor offers, in the stickers folder of the data
// folder: "twemoji" holds the built-in emoji copied from the application's
// assets, "imported" the copies of the user's own pictures.
class StickerLibrary {
 public:
  // `bundledStickersDir` is the assets' stickers folder (holding "twemoji").
  StickerLibrary(std::filesystem::path stickersDir, std::filesystem::path bundledStickersDir);

  const std::filesystem::path& stickersDir() const { return stickersDir_; }
  std::filesystem::path twemojiDirectory() const { return stickersDir_ / "twemoji"; }
  // Where the user's own stickers are copied.
  std::filesystem::path importedDirectory() const { return stickersDir_ / "imported"; }
  // The asset a built-in sticker is installed from.
  std::filesystem::path bundledFile(std::string_view file) const;

  // Copies each built-in sticker whose installed copy is missing or has
  // another length than the asset, through a part file. The first error
  // (an unreadable asset, an unwritable folder) ends it: throws
  // std::filesystem::filesystem_error.
  void installBundledStickers() const;

  // The imported stickers, newest first: the regular files directly in the
  // imported folder with an image extension in any letter case. No folder
  // gives an empty list; an entry whose time cannot be read (a dangling
  // link, a file deleted meanwhile) is left out with a warning.
  std::vector<std::filesystem::path> listImported() const;

  // Deletes an imported sticker: only a file or link whose real parent
  // folder is the real imported folder (never through a folder link
  // pointing elsewhere). A link is removed itself, its target never.
  // Answers whether something was deleted; errors are logged, not thrown.
  bool deleteImported(const std::filesystem::path& path) const;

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

// Asks for one image file (one group labelled with the current language's
// word for an image, the five extensions). None when cancelled. Blocks
// while the chooser is open, the main loop running.
std::optional<std::string> pickImageFile(Messenger& messenger);

}  // namespace tandrel
