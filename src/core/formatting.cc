#include "core/formatting.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace tandrel {

std::string formatTimecode(int64_t ms, bool withMillis) {
  std::string text;
  uint64_t m = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  if (ms < 0) text += '-';
  const uint64_t hours = m / 3600000;
  if (hours > 0) text += fmt::format("{}:", hours);
  text += fmt::format("{:02}:{:02}", (m % 3600000) / 60000, (m % 60000) / 1000);
  if (withMillis) text += fmt::format(".{:03}", m % 1000);
  return text;
}

std::string formatSecondsArg(int64_t ms) {
  const uint64_t m = ms < 0 ? uint64_t(0) - uint64_t(ms) : uint64_t(ms);
  return fmt::format("{}{}.{:03}", ms < 0 ? "-" : "", m / 1000, m % 1000);
}

std::string formatBytes(int64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  auto value = static_cast<double>(bytes);
  size_t unit = 0;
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

std::string canonicalLanguageCode(std::string_view localeTag) {
  // Deprecated language subtags and their replacements (IANA registry).
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kDeprecated{
      {{"in", "id"},
       {"iw", "he"},
       {"ji", "yi"},
       {"jw", "jv"},
       {"mo", "ro"},
       {"tl", "fil"},
       {"no", "nb"},
       {"aam", "aas"},
       {"sh", "sr"},
       {"tw", "ak"},
       {"swh", "sw"}}};
  const auto end = localeTag.find_first_of("-_.@");
  std::string code(localeTag.substr(0, end));
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const auto& [old, now] : kDeprecated) {
    if (code == old) return std::string(now);
  }
  return code;
}

std::string dateLocaleOf(const std::optional<std::string>& scopeLocale) {
  if (!scopeLocale) return "en_US";
  // Languages with date-formatting data: the ten of the interface and the
  // common ones a toolkit scope may carry.
  static constexpr std::array<std::string_view, 24> kDateData{
      "ar", "en", "es", "fr", "hi", "id", "ms", "nl", "pt", "zh", "de", "it",
      "ja", "ko", "ru", "tr", "pl", "sv", "da", "fi", "nb", "he", "th", "vi"};
  const std::string code = canonicalLanguageCode(*scopeLocale);
  if (std::find(kDateData.begin(), kDateData.end(), code) != kDateData.end()) return code;
  return "en_US";
}

}  // namespace tandrel
