/*
 * Parses the command line of a matting run and converts frame counts into progress times. Flag
 * values are first gathered as text in a map, then converted and range-checked together, and
 * copied into the options only when all of them pass. Arguments that do not fit yield a default
 * result in place of a matte request.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <system_error>

namespace segment {

namespace {

// Accepts negative numbers; the ranges are left to parseArguments.
std::optional<int64_t> wholeNumber(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// Refusing "nan" here matters, since every comparison with it is false and it would pass the
// caller's range checks.
std::optional<double> realNumber(const std::string& text) {
  if (text.empty()) return {};
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return {};
  return value;
}

}  // namespace

const char* const kUsageLine =
    "segment: usage: segment --ffmpeg PATH --start MS --duration MS --fps N --width N "
    "--engine modnet [--progress] INPUT OUTPUT | segment --version";

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  if (arguments == std::vector<std::string>{"--version"}) return {Request::version, {}};
  if (arguments.size() < 2) return {};
  std::map<std::string, std::string> values;
  Options o;
  // The last two arguments are the input and output. A full call without --progress has 14
  // arguments, so flags and values fill indexes 0 to 11.
  const size_t flagsEnd = arguments.size() - 2;
  for (size_t i = 0; i < flagsEnd; ++i) {
    const std::string& flag = arguments[i];
    if (flag == "--progress") {
      o.progress = true;
      continue;
    }
    if (flag != "--ffmpeg" && flag != "--start" && flag != "--duration" && flag != "--fps" &&
        flag != "--width" && flag != "--engine") {
      return {};
    }
    // Refuses a repeated flag, and one whose value would have to be taken from the two paths.
    if (i + 1 >= flagsEnd || values.count(flag)) return {};
    values[flag] = arguments[++i];
  }
  // Only the six known names get in, each once, so six entries mean that none is missing and the
  // lookups below find real values.
  if (values.size() != 6) return {};
  const auto start = wholeNumber(values["--start"]);
  const auto duration = wholeNumber(values["--duration"]);
  const auto fps = realNumber(values["--fps"]);
  const auto width = wholeNumber(values["--width"]);
  // The optionals are tested before they are dereferenced, and the width is bounded as 64 bits, so
  // the later cast to int loses nothing.
  if (!start || !duration || !fps || !width || *start < 0 || *duration <= 0 || *fps <= 0 ||
      *fps > 120 || *width < 32 || *width > 4096 || values["--ffmpeg"].empty()) {
    return {};
  }
  o.ffmpeg = values["--ffmpeg"];
  o.startMs = *start;
  o.durationMs = *duration;
  o.fps = *fps;
  o.width = int(*width);
  o.engine = values["--engine"];
  o.input = arguments[flagsEnd];
  o.output = arguments[flagsEnd + 1];
  if (o.input.empty() || o.output.empty()) return {};
  return {Request::matte, o};
}

// Capped at the span, because rounding or an extra frame could pass its end. With start 2000,
// duration 1000 and 25 fps, 10 frames give 2400, and 26 frames (1040 ms) give 3000.
int64_t coveredUntilMs(const Options& options, int64_t frames) {
  const auto elapsed = int64_t(std::llround(double(frames) * 1000.0 / options.fps));
  return options.startMs + std::min(elapsed, options.durationMs);
}

}  // namespace segment
