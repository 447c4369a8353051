#pragma once

#include <filesystem>

namespace tandrel {

// Deletes the file when it exists; a missing file is no error.
void deleteFileIfExists(const std::filesystem::path& path);
// Deletes one file (never a folder's contents); errors propagate as
// std::filesystem::filesystem_error.
void deleteFileSync(const std::filesystem::path& path);

}  // namespace tandrel
