#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Canonical language code of a locale tag ("in" -> "id", "iw" -> "he", ...):
// the language subtag, lower-cased, deprecated codes replaced.
std::string canonicalLanguageCode(std::string_view localeTag);

// Locale tag for date formatting given the UI scope's locale (none outside a
// localisation scope): its canonical language code when date data exists for
// it, else "en_US".
std::string dateLocaleOf(const std::optional<std::string>& scopeLocale);

}  // namespace tandrel
