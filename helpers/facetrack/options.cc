/*
 * Turns the command-line words into a request with its options. The result starts as a usage
 * request and becomes a track request only after the last check, so an early return means usage,
 * and its options may then be half filled. Numbers are first held in optionals, which also record
 * which flags have been seen.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace facetrack {

const char* const kUsageLine =
    "facetrack: usage: facetrack --ffmpeg PATH --start MS --end MS --fps RATE [--progress] VIDEO";

namespace {

// from_chars takes no leading space or plus sign and reports overflow as an error. It stops at the
// first character that is no digit, so "1500ms" ends early and is refused.
std::optional<int64_t> wholeMs(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// strtod also accepts forms such as "1e2" (100), "inf" and "nan"; the finite check refuses the
// last two.
std::optional<double> rate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 || value > 120) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  if (arguments.size() == 1 && arguments[0] == "--version") {
    parsed.request = Request::version;
    return parsed;
  }
  if (arguments.empty()) return parsed;
  Options& o = parsed.options;
  std::optional<int64_t> start;
  std::optional<int64_t> end;
  std::optional<double> fps;
  bool haveFfmpeg = false;
  // The last argument is the video whatever it looks like, so the loop stops before it.
  const size_t last = arguments.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    const std::string& flag = arguments[i];
    if (flag == "--progress") {
      o.progress = true;
      continue;
    }
    // A flag directly before the video has no value; without this check it would swallow the video
    // path.
    if (i + 1 >= last) return parsed;
    const std::string& value = arguments[++i];
    if (flag == "--ffmpeg" && !haveFfmpeg && !value.empty()) {
      o.ffmpeg = value;
      haveFfmpeg = true;
    } else if (flag == "--start" && !start) {
      if (!(start = wholeMs(value))) return parsed;
    } else if (flag == "--end" && !end) {
      if (!(end = wholeMs(value))) return parsed;
    } else if (flag == "--fps" && !fps) {
      if (!(fps = rate(value))) return parsed;
    } else {
      // Unknown flags end here, and so do repeated ones, because their value is already set.
      return parsed;
    }
  }
  o.video = arguments[last];
  if (!haveFfmpeg || !start || !end || !fps || *start >= *end || o.video.empty()) return parsed;
  o.startMs = *start;
  o.endMs = *end;
  o.fps = *fps;
  parsed.request = Request::track;
  return parsed;
}

}  // namespace facetrack
