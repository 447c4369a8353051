#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tandrel {

// The progress of one FFmpeg run; belongs to that run alone.
struct FfmpegProgress {
  // Expected length of the output in ms; 0 or below when unknown.
  int64_t durationMs = 0;
  // Output time reached so far in ms.
  int64_t positionMs = 0;
  bool operator==(const FfmpegProgress&) const = default;
};

// Reads one line of FFmpeg's "-progress" output (key=value). Moves the
// position on "out_time_us"/"out_time_ms" (both carry microseconds) and
// answers a fraction 0..1 on each "progress" line: 1.0 for "end", else
// position / duration (0.0 while the duration is unknown). Every other line
// answers nothing. Never fails.
std::optional<double> parseFfmpegProgressLine(FfmpegProgress& state, std::string_view line);

}  // namespace tandrel
