#pragma once

#include <optional>
#include <string>
#include <vector>

#include "color/grade_graph.h"

namespace tandrel {

// Reads and parses the .cube files at the paths (blocking file reads: run it
// off the UI loop for many or large files). A path with no file, or whose
// text is no usable LUT, is left out of the map; other read failures throw
// (std::filesystem::filesystem_error, std::system_error). Bytes that are not
// UTF-8 are read leniently, since only comments can hold them.
LutMap loadLutFiles(const std::vector<std::string>& paths);

// The text of the reel's legacy LUT file (bytes that are not UTF-8
// replaced), or none without a path or a regular file there. Read failures
// throw std::system_error. Blocking.
std::optional<std::string> readCubeText(const std::optional<std::string>& path);

}  // namespace tandrel
