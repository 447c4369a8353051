/*
 * Derives a cache key from a file's path, size and modification time, so the content is never
 * read.
 */
#include "media/waveform_cache_key.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/cache_key.h"

namespace tandrel {
namespace {

std::string localTimeText(const struct timespec& time) {
  struct tm local {};
  localtime_r(&time.tv_sec, &local);
  // 123456789 ns gives 123456 µs: ".123" is printed first and "456" appended below. With 123000000
  // ns the text ends at ".123".
  const long micros = time.tv_nsec / 1000;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                micros / 1000);
  std::string result = text;
  if (micros % 1000 != 0) {
    std::snprintf(text, sizeof text, "%03ld", micros % 1000);
    result += text;
  }
  return result;
}

}  // namespace

std::string waveformCacheKey(const std::string& mediaPath) {
  struct stat info {};
  // stat follows symbolic links, so size and time are the target's while the path stays the
  // link's.
  if (::stat(mediaPath.c_str(), &info) != 0) {
    throw std::filesystem::filesystem_error("cannot read", mediaPath,
                                            std::error_code(errno, std::generic_category()));
  }
  return sha1Hex(mediaPath + "|" + std::to_string(static_cast<long long>(info.st_size)) + "|" +
                 localTimeText(info.st_mtim));
}

}  // namespace tandrel
