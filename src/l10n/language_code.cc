#include "l10n/language_code.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tandrel {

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
