#pragma once

#include <filesystem>

namespace tandrel {

// FFmpeg may end well and write nothing (a filter that never got a frame, a
// seek past the end): throws ProcessFailure (the no-output text, the file in
// the details) when `file` is missing or empty.
void requireFfmpegOutput(const std::filesystem::path& file);

}  // namespace tandrel
