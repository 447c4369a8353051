/*
 * Reads LUT files from disk, either as parsed tables keyed by path or as raw .cube text. Missing
 * files and bad LUT contents are tolerated, while a file that exists but cannot be read raises an
 * error.
 */
#include "color/lut_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "color/lut3d.h"
#include "core/line_splitter.h"
#include "core/logging.h"

namespace tandrel {

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  return bytes;
}

}  // namespace

LutMap loadLutFiles(const std::vector<std::string>& paths) {
  LutMap luts;
  for (const auto& path : paths) {
    // A repeated path is parsed once, and a missing file simply has no entry in the map.
    if (luts.contains(path) || !std::filesystem::exists(path)) continue;
    if (std::filesystem::is_directory(path)) {
      throw std::filesystem::filesystem_error("not a LUT file", path,
                                              std::make_error_code(std::errc::is_a_directory));
    }
    // Only a format error skips the file; a system_error from readBytes passes through to the
    // caller and ends the whole load.
    try {
      luts.emplace(path,
                   std::make_shared<const Lut3D>(Lut3D::parseCube(toValidUtf8(readBytes(path)))));
    } catch (const CubeFormatError& error) {
      logger("color").fine(std::string("LUT file skipped: ") + error.what());
    }
  }
  return luts;
}

std::optional<std::string> readCubeText(const std::optional<std::string>& path) {
  std::error_code error;
  // The error_code overload makes a failed status query count as no file instead of throwing.
  if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  return toValidUtf8(readBytes(*path));
}

}  // namespace tandrel
