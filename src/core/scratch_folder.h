#pragma once

#include <filesystem>
#include <string>

namespace tandrel {

// A new folder in the system's temporary folder whose name starts with the
// prefix (mkdtemp makes the rest unique), removed with its contents when the
// holder ends. Throws std::system_error when it cannot be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tandrel
