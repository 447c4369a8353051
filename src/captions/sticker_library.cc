#include "captions/sticker_library.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/part_file.h"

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

std::filesystem::path importFileCopy(
    const StickerLibrary& stickers, const std::filesystem::path& source,
    const std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>&
        copy) {
  namespace fs = std::filesystem;
  const fs::path folder = stickers.importedDirectory();
  fs::create_directories(folder);
  const std::string stem = source.stem().string();
  std::string extension = source.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (int n = 1;; ++n) {
    const fs::path target =
        folder / (n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension);
    if (fs::exists(target)) continue;
    try {
      writeThroughPartFile(
          target, downloadPartPath(target),
          [&](const fs::path& part) {
            if (copy) {
              copy(source, part);
            } else {
              fs::copy_file(source, part, fs::copy_options::overwrite_existing);
            }
          },
          ExistingTarget::keep);
      return target;
    } catch (const fs::filesystem_error& error) {
      // Another import took the name between the check and the rename.
      if (error.code() != std::errc::file_exists) throw;
    }
  }
}

}  // namespace tandrel
