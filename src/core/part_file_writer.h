#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tandrel {

// Throws the FileSystemFailure of a failed file operation on a download or
// copy: the low-disk-space text (with the free bytes) for ENOSPC and
// EDQUOT, else the see-the-log text; the OS text is logged on "Download".
[[noreturn]] void throwDownloadFileError(int error, const std::filesystem::path& file,
                                         std::string_view action);

// A part file open for writing. Writes go straight to the file (the pieces
// are large), so closing loses nothing a completed write() took. Errors
// throw as throwDownloadFileError.
class PartFileWriter {
 public:
  PartFileWriter() = default;
  PartFileWriter(const PartFileWriter&) = delete;
  PartFileWriter& operator=(const PartFileWriter&) = delete;
  ~PartFileWriter();

  // Creates or truncates the file, or appends to it.
  void open(const std::filesystem::path& path, bool append = false);
  void write(std::string_view data);
  // Syncs and closes; a full disk can first show here.
  void finish();
  // Bytes written since open.
  int64_t written() const { return written_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int64_t written_ = 0;
};

}  // namespace tandrel
