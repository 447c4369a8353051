/*
 * Converts between the remix length a user types or sees in seconds and the milliseconds the
 * planner takes, and writes a plan's joins as text.
 */
#include "audio/remix_texts.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "core/formatting.h"
#include "core/trim_white_space.h"

namespace tandrel {

std::optional<int64_t> parseRemixSeconds(std::string_view text) {
  std::string value = trimWhiteSpace(std::string(text));
  for (char& c : value)
    if (c == ',') c = '.';
  double seconds = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, seconds);
  // from_chars stops at the first character it cannot use, so requiring it to reach the end
  // rejects "45s"; it also accepts "inf" and "nan", which isfinite rejects.
  if (error != std::errc() || stop != end || !std::isfinite(seconds)) return std::nullopt;
  if (seconds < kMinRemixTargetMs / 1000.0 || seconds > 86400.0 * 365) return std::nullopt;
  return std::llround(seconds * 1000);
}

std::string remixSecondsText(int64_t durationMs) {
  return fmt::format("{:.1f}", static_cast<double>(durationMs) / 1000);
}

std::string remixJoinPoints(const RemixPlan& plan) {
  std::string text;
  for (size_t j = 1; j < plan.size(); ++j) {
    if (j > 1) text += ", ";
    text += formatTimecode(plan[j - 1].second, false) + "→" + formatTimecode(plan[j].first, false);
  }
  return text;
}

}  // namespace tandrel
