/*
 * Deletes a single path without following links, so a link goes and its target stays. One function
 * accepts a missing file, the other turns it into an error.
 */
#include "core/file_delete.h"

#include <system_error>

namespace tandrel {

void deleteFileIfExists(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return;
  std::filesystem::remove(path);
}

void deleteFileSync(const std::filesystem::path& path) {
  // The standard remove also deletes an empty folder, so folders are turned away first.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
    throw std::filesystem::filesystem_error("not a file", path,
                                            std::make_error_code(std::errc::is_a_directory));
  }
  if (!std::filesystem::remove(path)) {
    throw std::filesystem::filesystem_error(
        "cannot delete", path, std::make_error_code(std::errc::no_such_file_or_directory));
  }
}

}  // namespace tandrel
