/*
 * Finds free space by running df and reading its answer. freeDiskSpace first climbs to an existing
 * folder, since df needs one and the target may not exist yet. parseDfAvailable then takes the
 * fourth field of the last line: -P keeps each file system on one line, and -k makes the figure a
 * count of 1024-byte blocks.
 */
#include "core/disk_space.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "core/logging.h"
#include "core/process_runner.h"
#include "core/trim_white_space.h"

namespace tandrel {
namespace {

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    // find_first_of gives npos for a field that ends the line; min turns that into the line's
    // length.
    const auto end = std::min(line.find_first_of(" \t", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

}  // namespace

std::optional<int64_t> parseDfAvailable(std::string_view output) {
  const std::string text = trimWhiteSpace(output);
  const auto lastBreak = text.rfind('\n');
  // A single line has no row below a heading to read.
  if (lastBreak == std::string::npos) return std::nullopt;
  // The fields are views into the trimmed line: it must outlive them.
  const std::string line = trimWhiteSpace(std::string_view(text).substr(lastBreak + 1));
  const auto fields = fieldsOf(line);
  if (fields.size() < 4) return std::nullopt;
  int64_t kib = 0;
  const auto field = fields[3];
  const auto [ptr, error] = std::from_chars(field.data(), field.data() + field.size(), kib);
  // The whole field must be a number: 40 gives 40960 bytes, 40K gives none.
  if (error != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
  // Bounds kib so that multiplying by 1024 cannot overflow.
  if (kib > std::numeric_limits<int64_t>::max() / 1024 ||
      kib < std::numeric_limits<int64_t>::min() / 1024)
    return std::nullopt;
  return kib * 1024;
}

std::optional<int64_t> freeDiskSpace(const std::string& path) {
  try {
    std::error_code error;
    auto folder = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;
    // /home/a/new/x.mp4 becomes /home/a when new does not exist. The root is its own parent, which
    // ends the climb.
    while (!std::filesystem::is_directory(folder, error) && folder.parent_path() != folder) {
      folder = folder.parent_path();
    }
    ProcessRunOptions options;
    options.timeout = kDiskSpaceTimeout;
    // "--": a folder whose name starts with "-" is not an option.
    const auto output = ProcessRunner().run("df", {"-Pk", "--", folder.string()}, options);
    return parseDfAvailable(output.stdout);
  } catch (const std::exception& error) {
    logger("DiskSpace").info(std::string("free space unknown: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace tandrel
