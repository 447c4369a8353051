#pragma once

#include <filesystem>
#include <system_error>

namespace tandrel {

// A working file of a transcription, deleted when this goes out of scope,
// whatever happened (a failed delete is ignored: the cache is cleared with
// the project).
class WorkingFile {
 public:
  explicit WorkingFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~WorkingFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tandrel
