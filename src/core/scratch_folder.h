#pragma once

#include <filesystem>
#include <string>

namespace tandrel {

// A fresh folder in the system's temporary folder (mkdtemp, name prefix +
// six random characters), removed with its contents when the holder ends.
class ScratchFolder {
 public:
  // Throws std::system_error when the folder cannot be made.
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tandrel
