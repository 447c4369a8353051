/*
 * Reads progress output line by line: time lines only move the position in the state, and the next
 * progress line turns it into a fraction, so one state must see a run's lines in order.
 */
#include "core/ffmpeg_progress.h"

#include <algorithm>
#include <charconv>

#include "core/trim_white_space.h"

namespace tandrel {

std::optional<double> parseFfmpegProgressLine(FfmpegProgress& state, std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  const auto key = trimWhiteSpace(line.substr(0, equals));
  const auto value = trimWhiteSpace(line.substr(equals + 1));
  if (key == "out_time_us" || key == "out_time_ms") {
    int64_t micros = 0;
    const auto* end = value.data() + value.size();
    const auto [ptr, error] = std::from_chars(value.data(), end, micros);
    // The whole value must be a number, so "N/A" or a negative time keeps the last position.
    // 2500000 becomes 2500 ms, which is 0.5 of a 5000 ms output.
    if (error == std::errc() && ptr == end && micros >= 0) state.positionMs = micros / 1000;
    return std::nullopt;
  }
  if (key != "progress") return std::nullopt;
  if (value == "end") return 1.0;
  if (state.durationMs <= 0) return 0.0;
  return std::clamp(static_cast<double>(state.positionMs) / static_cast<double>(state.durationMs),
                    0.0, 1.0);
}

}  // namespace tandrel
