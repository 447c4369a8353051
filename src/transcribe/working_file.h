#pragma once

#include <filesystem>
#include <system_error>

#include "core/working_file_journal.h"

namespace tandrel {

// A working file of a transcription, deleted when this goes out of scope,
// whatever happened, and by the next start-up after a crash (a failed delete is ignored: the cache
// is cleared with the project).
class WorkingFile {
 public:
  explicit WorkingFile(std::filesystem::path path) : path_(std::move(path)), entry_(path_) {}
  ~WorkingFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  // Declared after the path: the file is deleted before its entry goes.
  WorkingFileJournal::Entry entry_;
};

}  // namespace tandrel
