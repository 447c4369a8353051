/*
 * Packs size, modification time in nanoseconds, inode and device number into the stamp that
 * distinguishes file versions.
 */
#include "preview/picture_decoding.h"

#include <sys/stat.h>

namespace tandrel {

FileStamp fileStampOf(const struct stat& info) {
  return {std::int64_t(info.st_size),
          std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
          std::uint64_t(info.st_ino), std::uint64_t(info.st_dev)};
}

}  // namespace tandrel
