/*
 * Manages sticker images in two folders: built-in ones copied from the delivered assets, and the
 * user's imports. The built-in table drives the install, which rewrites a file whose length
 * differs from its asset. Imports are copied under a free name, listed newest first and deleted
 * only if they really lie in the imported folder. Both kinds of copy go through a part file that
 * then takes the target's name. No list is kept in memory, so each listing reads the folder again.
 */
#include "captions/sticker_library.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/file_picker.h"
#include "core/logging.h"
#include "core/part_file.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

const Logger& stickerLog() { return logger("StickerLibrary"); }

// The extension keeps its dot and is lower-cased: "A.PNG" gives ".png", and a name without one
// gives an empty string. The lambda takes unsigned char because tolower is undefined for negative
// values.
std::string stickerExtensionOf(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// By default copy_file fails when the destination exists; overwriting lets a part file that is
// already there be replaced.
void copyStickerAsset(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

const std::vector<BuiltInSticker>& builtInStickers() {
  static const std::vector<BuiltInSticker> stickers = {
      {"\U0001F602", "1f602.png"},  {"\U0001F923", "1f923.png"}, {"\U0001F60D", "1f60d.png"},
      {"\U0001F970", "1f970.png"},  {"\U0001F60E", "1f60e.png"}, {"\U0001F914", "1f914.png"},
      {"\U0001F631", "1f631.png"},  {"\U0001F62D", "1f62d.png"}, {"\U0001F621", "1f621.png"},
      {"\U0001F973", "1f973.png"},  {"\U0001F92F", "1f92f.png"}, {"\U0001F634", "1f634.png"},
      {"\U0001F911", "1f911.png"},  {"\U0001F605", "1f605.png"}, {"\U0001F929", "1f929.png"},
      {"\U0001F62C", "1f62c.png"},  {"\U0001FAE3", "1fae3.png"}, {"\U0001F92B", "1f92b.png"},
      {"\U0001F644", "1f644.png"},  {"\U0001F607", "1f607.png"}, {"\U0001F525", "1f525.png"},
      {"\U0001F4AF", "1f4af.png"},  {"\u2728", "2728.png"},      {"\u2B50", "2b50.png"},
      {"\u2764\uFE0F", "2764.png"}, {"\U0001F494", "1f494.png"}, {"\U0001F44D", "1f44d.png"},
      {"\U0001F44E", "1f44e.png"},  {"\U0001F44F", "1f44f.png"}, {"\U0001F64F", "1f64f.png"},
      {"\U0001F4AA", "1f4aa.png"},  {"\U0001F440", "1f440.png"}, {"\U0001F64C", "1f64c.png"},
      {"\U0001F91D", "1f91d.png"},  {"\U0001F449", "1f449.png"}, {"\U0001F448", "1f448.png"},
      {"\U0001F446", "1f446.png"},  {"\U0001F447", "1f447.png"}, {"\u270C\uFE0F", "270c.png"},
      {"\U0001FAF6", "1faf6.png"},  {"\U0001F389", "1f389.png"}, {"\U0001F680", "1f680.png"},
      {"\U0001F4A1", "1f4a1.png"},  {"\U0001F4B0", "1f4b0.png"}, {"\U0001F4B8", "1f4b8.png"},
      {"\U0001F4C8", "1f4c8.png"},  {"\U0001F4C9", "1f4c9.png"}, {"\u26A1", "26a1.png"},
      {"\u2705", "2705.png"},       {"\u274C", "274c.png"},      {"\u26A0\uFE0F", "26a0.png"},
      {"\u2757", "2757.png"},       {"\u2753", "2753.png"},      {"\U0001F4A5", "1f4a5.png"},
      {"\U0001F3AF", "1f3af.png"},  {"\U0001F3C6", "1f3c6.png"}, {"\U0001F4CC", "1f4cc.png"},
      {"\U0001F4E3", "1f4e3.png"},  {"\U0001F514", "1f514.png"}, {"\u23F0", "23f0.png"},
      {"\U0001F381", "1f381.png"},  {"\u2615", "2615.png"},
  };
  return stickers;
}

// Lower-case and without dots: the file picker is given them in this form, and
// hasImageFileExtension strips the dot before it compares.
const std::vector<std::string>& imageFileExtensions() {
  static const std::vector<std::string> extensions = {"png", "jpg", "jpeg", "webp", "gif"};
  return extensions;
}

// Judges by name alone and does not open the file. The size test turns away "photo" (no extension)
// and "photo." (only a dot) before the dot is cut off.
bool hasImageFileExtension(const std::filesystem::path& path) {
  const std::string extension = stickerExtensionOf(path);
  if (extension.size() < 2) return false;
  const auto& all = imageFileExtensions();
  return std::find(all.begin(), all.end(), extension.substr(1)) != all.end();
}

StickerLibrary::StickerLibrary(std::filesystem::path stickersDir,
                               std::filesystem::path bundledStickersDir)
    : stickersDir_(std::move(stickersDir)), bundledStickersDir_(std::move(bundledStickersDir)) {}

std::filesystem::path StickerLibrary::bundledFile(std::string_view file) const {
  return bundledStickersDir_ / "twemoji" / file;
}

void StickerLibrary::installBundledStickers() const {
  namespace fs = std::filesystem;
  const fs::path folder = twemojiDirectory();
  fs::create_directories(folder);
  for (const BuiltInSticker& sticker : builtInStickers()) {
    const fs::path asset = bundledFile(sticker.file);
    const fs::path target = folder / sticker.file;
    // The throwing overload: a missing asset ends the install here with a filesystem_error, and
    // the stickers after it are not copied.
    const std::uintmax_t length = fs::file_size(asset);
    std::error_code error;
    // Length decides whether the file is in place, so a truncated copy is written again. The error
    // is tested last because file_size sets it; a target that cannot be examined is also
    // rewritten.
    if (fs::is_regular_file(target, error) && fs::file_size(target, error) == length && !error) {
      continue;
    }
    writeThroughPartFile(target, downloadPartPath(target),
                         [&](const fs::path& part) { copyStickerAsset(asset, part); });
  }
}

std::vector<std::filesystem::path> StickerLibrary::listImported() const {
  namespace fs = std::filesystem;
  const fs::path folder = importedDirectory();
  std::error_code error;
  // Before the first import the folder may not exist, which counts as an empty list rather than an
  // error.
  if (!fs::is_directory(folder, error)) return {};
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!hasImageFileExtension(entry.path())) continue;
    std::error_code entryError;
    // This follows links, so a link to an image is listed. A link that leads to no regular file is
    // logged, while a plain folder named like an image is passed over silently.
    if (!entry.is_regular_file(entryError)) {
      if (entryError || fs::is_symlink(entry.symlink_status(entryError))) {
        stickerLog().warning("skipping the unreadable sticker " + entry.path().string());
      }
      continue;
    }
    // The time is read once and kept with the path, so the sort compares fixed values even if a
    // file changes meanwhile. A file that vanishes before this point is logged and skipped.
    const fs::file_time_type time = fs::last_write_time(entry.path(), entryError);
    if (entryError) {
      stickerLog().warning("skipping the unreadable sticker " + entry.path().string() + ": " +
                           entryError.message());
      continue;
    }
    found.emplace_back(time, entry.path());
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> paths;
  paths.reserve(found.size());
  for (auto& [time, path] : found) paths.push_back(std::move(path));
  return paths;
}

bool StickerLibrary::deleteImported(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  std::error_code error;
  // A file or a link (removed itself, never its target) whose folder really
  // is the imported folder (no "..", no sibling with a longer name, no
  // folder link).
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !(fs::is_regular_file(status) || fs::is_symlink(status))) return false;
  // Only the parent is resolved, since resolving the whole path would follow a link to its target.
  // The imported folder is resolved too, so the two still match when it is itself reached through
  // a link.
  const fs::path parent = fs::canonical(path.parent_path(), error);
  if (error) return false;
  const fs::path imported = fs::canonical(importedDirectory(), error);
  if (error || parent != imported) return false;
  // Removes the entry through the resolved folder that was just compared. If the file has gone in
  // the meantime, remove answers false without an error, so nothing is logged.
  if (!fs::remove(parent / path.filename(), error) || error) {
    if (error)
      stickerLog().warning("cannot delete the sticker " + path.string() + ": " + error.message());
    return false;
  }
  return true;
}

// Tries names until one is free: "Cat.PNG" becomes "Cat.png", then "Cat-2.png", "Cat-3.png" and so
// on. The extension is not checked here, so a file of another type would be copied but left out by
// listImported. An empty copy function means a plain file copy; errors other than a taken name
// reach the caller.
std::filesystem::path importFileCopy(
    const StickerLibrary& stickers, const std::filesystem::path& source,
    const std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>&
        copy) {
  namespace fs = std::filesystem;
  const fs::path folder = stickers.importedDirectory();
  fs::create_directories(folder);
  const std::string stem = source.stem().string();
  const std::string extension = stickerExtensionOf(source);
  for (int n = 1;; ++n) {
    const fs::path target =
        folder / (n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension);
    // Saves a copy when the name is plainly taken; the keep option below settles the case where it
    // is taken later.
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

// Answers the chosen path, or none when nothing was picked. It copies nothing; importing is a
// separate step.
std::optional<std::string> pickImageFile(Messenger& messenger) {
  const auto picked = pickSingleFile(messenger, {{currentTexts().image(), imageFileExtensions()}});
  if (!picked) return std::nullopt;
  return picked->path;
}

}  // namespace tandrel
