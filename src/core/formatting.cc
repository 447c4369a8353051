/*
 * Turns times, byte counts and paths into display or argument text, and typed times back into
 * milliseconds. Reading a time takes two stages: scanTimecode checks the form and collects the
 * digit groups, then parseTimecode gives the groups their meaning, checks their ranges and adds
 * them up. tryParseTimecode wraps that for callers who want no exception.
 */
#include "core/formatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "core/app_failure.h"
#include "core/trim_white_space.h"
#include "l10n/current_texts.h"

namespace tandrel {

std::string formatTimecode(int64_t ms, bool withMillis) {
  std::string text;
  // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN, whose positive
  // counterpart does not fit in int64_t.
  uint64_t m = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  if (ms < 0) text += '-';
  const uint64_t hours = m / 3600000;
  if (hours > 0) text += fmt::format("{}:", hours);
  // Each remainder drops the larger units first: 3723004 ms gives hour 1, then 123004 / 60000 = 2
  // and 3004 / 1000 = 3, so "1:02:03.004".
  text += fmt::format("{:02}:{:02}", (m % 3600000) / 60000, (m % 60000) / 1000);
  if (withMillis) text += fmt::format(".{:03}", m % 1000);
  return text;
}

namespace {

// The fields of a typed time; `fits` is false when a digit group or the
// result leaves the int64 range.
struct TimecodeFields {
  int leading = 0;  // colon-terminated groups before the seconds
  // Filled in typed order, so the meaning of groups[0] depends on `leading`: hours in "1:02:03",
  // minutes in "02:03", seconds in "03".
  uint64_t groups[3] = {0, 0, 0};
  uint64_t fractionMs = 0;
  bool fits = true;
};

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Reads [[d+:]d+:]d+([.,]d{1,3})? over the whole text; nothing when it does
// not have that form.
std::optional<TimecodeFields> scanTimecode(std::string_view text) {
  TimecodeFields fields;
  size_t at = 0;
  int count = 0;
  while (true) {
    if (at == text.size() || !isAsciiDigit(text[at])) return std::nullopt;
    uint64_t value = 0;
    for (; at < text.size() && isAsciiDigit(text[at]); ++at) {
      const auto digit = static_cast<uint64_t>(text[at] - '0');
      // Asks before multiplying whether value * 10 + digit would pass INT64_MAX. Scanning goes on
      // so the form is still checked; the unsigned value may wrap, but `fits` stays false and the
      // caller rejects it.
      if (value > (uint64_t(INT64_MAX) - digit) / 10) fields.fits = false;
      value = value * 10 + digit;
    }
    fields.groups[count++] = value;
    if (at < text.size() && text[at] == ':') {
      // A colon after the third group would call for a fourth, for which `groups` has no room.
      if (count == 3) return std::nullopt;
      ++at;
      continue;
    }
    break;
  }
  fields.leading = count - 1;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    int digits = 0;
    for (; at < text.size() && isAsciiDigit(text[at]); ++at, ++digits) {
      if (digits == 3) return std::nullopt;
      fields.fractionMs = fields.fractionMs * 10 + uint64_t(text[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction to milliseconds: ".5" reads as 5 and becomes 500, ".05" becomes 50.
    for (; digits < 3; ++digits) fields.fractionMs *= 10;
  }
  if (at != text.size()) return std::nullopt;
  return fields;
}

}  // namespace

int64_t parseTimecode(std::string_view text) {
  // Kept before trimming, so the messages quote the text with its surrounding white space.
  const std::string original(text);
  const auto fields = scanTimecode(trimWhiteSpace(text));
  if (!fields || !fields->fits) {
    throw ValidationFailure(currentTexts().timeFormatInvalid(original));
  }
  const uint64_t* g = fields->groups;
  const uint64_t hours = fields->leading == 2 ? g[0] : 0;
  const uint64_t minutes = fields->leading == 2 ? g[1] : fields->leading == 1 ? g[0] : 0;
  const uint64_t seconds = g[fields->leading];
  // Seconds standing alone are unlimited: "90" is 90000 ms, while "1:90" throws.
  if (fields->leading > 0 && seconds >= 60) {
    throw ValidationFailure(currentTexts().timeSecondsOutOfRange(original));
  }
  // With two groups hours is zero and minutes may pass 59: "90:00" gives 5400000 ms, but "1:60:00"
  // throws.
  if (hours >= 1 && minutes >= 60) {
    throw ValidationFailure(currentTexts().timeMinutesOutOfRange(original));
  }
  // Every group fits in int64, but the sum in ms may not.
  int64_t ms = 0;
  // Builds the sum from the largest unit down and stops at the first step that overflows. For
  // "1:02:03.5": 1 * 60 + 2 = 62, 62 * 60 + 3 = 3723, 3723 * 1000 + 500 = 3723500.
  const bool overflow = __builtin_mul_overflow(int64_t(hours), int64_t(60), &ms) ||
                        __builtin_add_overflow(ms, int64_t(minutes), &ms) ||
                        __builtin_mul_overflow(ms, int64_t(60), &ms) ||
                        __builtin_add_overflow(ms, int64_t(seconds), &ms) ||
                        __builtin_mul_overflow(ms, int64_t(1000), &ms) ||
                        __builtin_add_overflow(ms, int64_t(fields->fractionMs), &ms);
  if (overflow) throw ValidationFailure(currentTexts().timeFormatInvalid(original));
  return ms;
}

std::optional<int64_t> tryParseTimecode(std::string_view text) {
  try {
    return parseTimecode(text);
  } catch (const ValidationFailure&) {
    return std::nullopt;
  }
}

std::string formatFrameTimecode(int64_t ms) {
  const int64_t m = std::max<int64_t>(ms, 0);
  // Integer division truncates the frame: 500 ms is frame 15, and 999 * 30 / 1000 gives 29, so the
  // frame never reaches 30.
  return fmt::format("{:02}:{:02}:{:02}:{:02}", m / 3600000, (m / 60000) % 60, (m / 1000) % 60,
                     (m % 1000) * 30 / 1000);
}

std::string formatSecondsArg(int64_t ms) {
  const uint64_t m = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  return fmt::format("{}{}.{:03}", ms < 0 ? "-" : "", m / 1000, m % 1000);
}

std::string formatBytes(int64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  auto value = static_cast<double>(bytes);
  size_t unit = 0;
  // The unit bound keeps the index inside kUnits, so huge counts stay in TB. 1536 bytes take one
  // step and print as "1.5 KB".
  while (value >= 1024 && unit < kUnits.size() - 1) {
    value /= 1024;
    ++unit;
  }
  if (unit == 0) return fmt::format("{:.0f} {}", value, kUnits[unit]);
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string fileNameOf(std::string_view path) {
  const auto at = path.find_last_of("/\\");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

}  // namespace tandrel
