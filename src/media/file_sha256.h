#pragma once

#include <filesystem>
#include <string>

namespace tandrel {

// The SHA-256 of a file's bytes as 64 lower-case hex digits, read as a
// stream. Throws std::system_error when the file cannot be read.
std::string sha256OfFile(const std::filesystem::path& path);

}  // namespace tandrel
