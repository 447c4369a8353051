#pragma once

#include <filesystem>
#include <string>

namespace tandrel {

// Writes bytes to target through a part file beside it, creating the
// folder and replacing a file already there. Throws FileSystemFailure; no
// part file is left.
void writeGeneratedFile(const std::filesystem::path& target, const std::string& bytes);

}  // namespace tandrel
