#include "media/waveform_cache_key.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace tandrel {
namespace {

std::string localTimeText(const struct timespec& time) {
  struct tm local {};
  localtime_r(&time.tv_sec, &local);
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

std::string sha1Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

}  // namespace

std::string waveformCacheKey(const std::string& mediaPath) {
  struct stat info {};
  if (::stat(mediaPath.c_str(), &info) != 0) {
    throw std::filesystem::filesystem_error("cannot read", mediaPath,
                                            std::error_code(errno, std::generic_category()));
  }
  return sha1Hex(mediaPath + "|" + std::to_string(static_cast<long long>(info.st_size)) + "|" +
                 localTimeText(info.st_mtim));
}

}  // namespace tandrel
