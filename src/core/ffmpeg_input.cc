/*
 * Checks a media path and prefixes it; the error_code overload turns a failed file lookup into the
 * same exception as a missing file.
 */
#include "core/ffmpeg_input.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tandrel {

std::string inputFile(const std::string& path, const std::string& what) {
  std::error_code error;
  const std::filesystem::path p(path);
  if (path.empty() || !p.is_absolute() || !std::filesystem::is_regular_file(p, error))
    throw std::invalid_argument("Missing source for " + what);
  return "file:" + path;
}

}  // namespace tandrel
