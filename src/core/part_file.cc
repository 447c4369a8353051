#include "core/part_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/working_file_journal.h"

namespace tandrel {

std::filesystem::path ffmpegPartPath(const std::filesystem::path& target) {
  auto part = target;
  part.replace_filename(target.stem().string() + ".part" + target.extension().string());
  return part;
}

std::filesystem::path downloadPartPath(const std::filesystem::path& target) {
  auto part = target;
  part += ".part";
  return part;
}

void moveIntoPlace(const std::filesystem::path& part, const std::filesystem::path& target,
                   ExistingTarget existing) {
  if (existing == ExistingTarget::replace) {
    std::filesystem::rename(part, target);
    return;
  }
  // RENAME_NOREPLACE checks and renames in one step, so a file that appears
  // at the target meanwhile is not overwritten either.
  int result = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  // File systems without RENAME_NOREPLACE: a hard link also refuses an
  // existing target atomically.
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    result = ::link(part.c_str(), target.c_str());
    if (result == 0) ::unlink(part.c_str());
  }
  if (result != 0) {
    throw std::filesystem::filesystem_error("cannot move the finished file into place", part,
                                            target,
                                            std::error_code(errno, std::generic_category()));
  }
}

void writeThroughPartFile(const std::filesystem::path& target, const std::filesystem::path& part,
                          const std::function<void(const std::filesystem::path&)>& write,
                          ExistingTarget existing) {
  // A run that ends here leaves the .part file to the next start-up.
  const WorkingFileJournal::Entry entry(part);
  try {
    write(part);
    moveIntoPlace(part, target, existing);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    throw;
  }
}

}  // namespace tandrel
