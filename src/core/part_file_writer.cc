/*
 * Writes a file piece by piece through a raw descriptor and turns errno values into failures with
 * a text for the user. The order is open, any number of write calls, then finish; the destructor
 * only closes, without syncing.
 */
#include "core/part_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/app_failure.h"
#include "core/formatting.h"
#include "core/logging.h"
#include "l10n/current_texts.h"

namespace tandrel {

void throwDownloadFileError(int error, const std::filesystem::path& file, std::string_view action) {
  std::string details =
      std::string(action) + " " + file.string() + ": " + std::system_category().message(error);
  logger("Download").warning(details);
  if (error == ENOSPC || error == EDQUOT) {
    // The error-code overload keeps a failed space query from replacing the original error; the
    // text then shows 0 bytes.
    std::error_code ignored;
    auto space = std::filesystem::space(file.parent_path(), ignored);
    auto available = ignored ? 0 : static_cast<int64_t>(space.available);
    throw FileSystemFailure(currentTexts().diskSpaceLow(formatBytes(available)), details);
  }
  throw FileSystemFailure(currentTexts().downloadFailedSeeLog(), details);
}

PartFileWriter::~PartFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void PartFileWriter::open(const std::filesystem::path& path, bool append) {
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  // Counts from zero also when appending, so bytes already in the file are not included.
  written_ = 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd_ < 0) throwDownloadFileError(errno, path_, "open");
}

void PartFileWriter::write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwDownloadFileError(errno, path_, "write");
    }
    // The system may take only part of the data: of 10 bytes with 4 taken, the loop goes on with
    // the other 6.
    data.remove_prefix(static_cast<size_t>(written));
    written_ += written;
  }
}

void PartFileWriter::finish() {
  if (::fsync(fd_) != 0) throwDownloadFileError(errno, path_, "sync");
  const int fd = fd_;
  // Cleared before close, so the destructor cannot close the same number again after a failure.
  fd_ = -1;
  if (::close(fd) != 0) throwDownloadFileError(errno, path_, "close");
}

}  // namespace tandrel
