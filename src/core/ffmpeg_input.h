#pragma once

#include <string>

namespace tandrel {

// The "-i" argument FFmpeg gets for a media file: "file:" and the path, for
// an absolute path of an existing regular file. FFmpeg then reads nothing
// else (no protocols such as "http:", no names relative to its working
// folder). Throws std::invalid_argument "Missing source for <what>"
// otherwise, before any program runs.
std::string inputFile(const std::string& path, const std::string& what);

}  // namespace tandrel
