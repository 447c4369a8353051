#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tandrel {

// The length in ms of the PCM samples of a RIFF WAVE file, from its "fmt "
// and "data" chunks (other chunks, such as FFmpeg's LIST, are skipped); none
// when the file cannot be read or is not PCM WAVE. Never throws.
std::optional<int64_t> wavDurationMs(const std::filesystem::path& file);

}  // namespace tandrel
