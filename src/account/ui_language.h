#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The automatic choice of the interface language on a first start: from the
// country the cloud service reports, the system's locale and its time zone.

namespace tandrel {

struct LocaleParts {
  // Lower case; the first piece of the name.
  std::string language;
  // Two upper-case letters, or empty when the name has no such piece.
  std::string country;

  bool operator==(const LocaleParts&) const = default;
};

// Splits a locale name such as "pt-BR.UTF-8" or "zh_Hans_CN": the part before
// the first "." or "@" is cut at "-" and "_"; the first piece is the
// language, the first later piece of exactly two characters the country.
LocaleParts parseLocaleName(std::string_view name);

// Whether the system looks Indonesian: a locale of the country ID, a locale
// "id" without a country, or one of the Indonesian time zones.
bool isIndonesianSystem(std::string_view localeName, std::string_view timeZone);

// One of the ten interface language codes. A non-empty country decides
// alone whether the answer is "id"; otherwise isIndonesianSystem does. Not
// Indonesian: the locale's language when the interface has it, else "en".
std::string resolveUiLanguage(const std::optional<std::string>& country,
                              std::string_view localeName, std::string_view timeZone);

// The platform's locale name and time-zone name, read once at start.
struct SystemLocale {
  std::string localeName;
  std::string timeZone;
};

// The first non-empty of LC_ALL, LC_MESSAGES and LANG, else "C".
std::string systemLocaleName(const std::function<const char*(const char*)>& getEnvironment);
// The process's locale name and detectTimeZone().
SystemLocale readSystemLocale();

}  // namespace tandrel
