#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// [-][H:]MM:SS[.mmm]; hours only when non-zero; no rounding.
std::string formatTimecode(int64_t ms, bool withMillis = true);

// A typed time, [[h:]m:]s with an optional fraction of one to three digits
// after "." or ",", white space around it ignored, in ms. Digits are ASCII
// only. Minutes are below 60 only when hours are given, seconds only when a
// colon part is; a time beyond the int64 range is malformed. Throws
// ValidationFailure with the localized text quoting `text` as typed.
int64_t parseTimecode(std::string_view text);
// parseTimecode's value, or nothing where it throws ValidationFailure.
std::optional<int64_t> tryParseTimecode(std::string_view text);
// HH:MM:SS:FF at 30 frames per second (frames 00..29, truncated); negative
// times show as zero; hours take more digits when needed.
std::string formatFrameTimecode(int64_t ms);

// A time as FFmpeg's seconds argument: whole seconds, a point and three
// digits of milliseconds ("12.034" for 12034 ms; "-0.500" for -500 ms).
std::string formatSecondsArg(int64_t ms);

// "0 B", "1023 B", "1.5 KB", ... "1024.0 TB": steps of 1024, one decimal
// from KB on, no unit above TB.
std::string formatBytes(int64_t bytes);

// Last path component, splitting at "/" and "\"; "" for a trailing separator.
std::string fileNameOf(std::string_view path);

// The shared "not found" text builder: ignores its arguments, returns "".
template <class... Args>
std::string emptyTextBuilder(Args&&...) {
  return {};
}

// Hash combining for the small value records kept in sets and maps.
inline size_t hashCombine(size_t seed, size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
template <class... Ts>
size_t hashValues(const Ts&... values) {
  size_t seed = 0;
  ((seed = hashCombine(seed, std::hash<Ts>{}(values))), ...);
  return seed;
}

}  // namespace tandrel
