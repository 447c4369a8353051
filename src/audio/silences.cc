/*
 * Turns FFmpeg's silencedetect lines into silences in source time. One pass over the lines keeps
 * at most one open start; an end line closes it, and the span's end closes one left over. Number
 * text is cut out of the line first and converted afterwards, so a match that is no valid number
 * throws instead of being skipped.
 */
#include "audio/silences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

bool isDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// \s of the output's patterns.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The number text after the first "<key>" followed by blanks, an optional
// minus (when allowed) and at least one digit or point: what the pattern
// "<key>\s*(-?[\d.]+)" captures.
std::optional<std::string_view> numberAfter(std::string_view line, std::string_view key,
                                            bool allowMinus) {
  // When no number follows this occurrence of the key, the search resumes one character later, so
  // a later occurrence in the same line can still match.
  for (size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
    size_t i = at + key.size();
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t begin = i;
    if (allowMinus && i < line.size() && line[i] == '-') ++i;
    const size_t digits = i;
    while (i < line.size() && isDigitOrPoint(line[i])) ++i;
    if (i > digits) return line.substr(begin, i - begin);
  }
  return std::nullopt;
}

// The seconds as whole ms, halves away from zero.
int64_t secondsToMs(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The cut text may hold several points: "1.2.3" converts only as far as "1.2", leaves end short
  // and throws.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw ProcessFailure(currentTexts().silenceOutputUnreadable(), "Invalid double");
  }
  const double ms = std::round(value * 1000.0);
  // INT64_MAX is about 9.22e18 and casting a larger double is undefined, so values are pinned
  // before they get there.
  if (ms >= 9.2e18) return INT64_MAX;
  if (ms <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(ms);
}

}  // namespace

std::string toText(const Silence& silence) {
  return "Silence(" + std::to_string(silence.start) + "-" + std::to_string(silence.end) + ")";
}

std::ostream& operator<<(std::ostream& out, const Silence& silence) {
  return out << toText(silence);
}

std::vector<Silence> parseSilences(const std::vector<std::string>& lines, int64_t spanStartMs,
                                   int64_t spanLengthMs) {
  constexpr int64_t kLatestStart = 2147483648;
  std::vector<Silence> silences;
  std::optional<int64_t> open;
  auto add = [&](int64_t start, int64_t end) {
    // Empty and reversed stretches are dropped. With a span starting at 5000, "1.2" and "2.45"
    // become 6200-7450.
    if (end > start) silences.push_back({spanStartMs + start, spanStartMs + end});
  };
  for (const std::string& line : lines) {
    if (const auto start = numberAfter(line, "silence_start:", true)) {
      open = std::clamp<int64_t>(secondsToMs(*start), 0, kLatestStart);
    } else if (const auto end = numberAfter(line, "silence_end:", false)) {
      if (!open) continue;
      add(*open, secondsToMs(*end));
      open.reset();
    }
  }
  if (open) add(*open, spanLengthMs);
  return silences;
}

}  // namespace tandrel
