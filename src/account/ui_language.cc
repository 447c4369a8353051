/*
 * Settles on one interface language code from a reported country, a locale name and a time zone.
 * resolveUiLanguage makes the decision: it tests for Indonesia first and falls back to the
 * locale's language only when that test fails. systemLocaleName receives its environment lookup as
 * a parameter, so its order of variables does not depend on the real process environment;
 * readSystemLocale binds it to std::getenv.
 */
#include "account/ui_language.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "core/app_settings.h"
#include "core/desktop_info.h"

namespace tandrel {
namespace {

// Changes only A to Z, whatever the C locale is, so bytes of multi-byte UTF-8 characters pass
// through untouched.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

std::string_view trimmedBlanks(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Entries must be lower case, because the zone is lowered before the comparison.
constexpr std::array<std::string_view, 7> kIndonesianTimeZones = {
    "asia/jakarta", "asia/pontianak", "asia/makassar", "asia/jayapura", "wib", "wita", "wit"};

}  // namespace

LocaleParts parseLocaleName(std::string_view name) {
  const auto end = name.find_first_of(".@");
  if (end != std::string_view::npos) name = name.substr(0, end);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the last character so that the final piece is closed too. An empty name
  // therefore still yields one empty piece, which keeps pieces.front() below valid.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '-' || name[i] == '_') {
      pieces.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  LocaleParts parts;
  parts.language = lowerText(pieces.front());
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // Only the length is tested: in "zh_Hans_CN" the piece "Hans" is passed over and "CN" is
    // taken.
    if (pieces[i].size() == 2) {
      parts.country = upperText(pieces[i]);
      break;
    }
  }
  return parts;
}

bool isIndonesianSystem(std::string_view localeName, std::string_view timeZone) {
  const auto parts = parseLocaleName(localeName);
  if (parts.country == "ID") return true;
  // "id_US" fails both locale tests, since its country is neither ID nor empty, and is left to the
  // time zone.
  if (parts.country.empty() && parts.language == "id") return true;
  const auto zone = lowerText(trimmedBlanks(timeZone));
  for (auto indonesian : kIndonesianTimeZones) {
    if (zone == indonesian) return true;
  }
  return false;
}

std::string resolveUiLanguage(const std::optional<std::string>& country,
                              std::string_view localeName, std::string_view timeZone) {
  const bool indonesian = country && !country->empty() ? upperText(*country) == "ID"
                                                       : isIndonesianSystem(localeName, timeZone);
  if (indonesian) return "id";
  auto language = parseLocaleName(localeName).language;
  return isUiLanguageCode(language) ? language : "en";
}

std::string systemLocaleName(const std::function<const char*(const char*)>& getEnvironment) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getEnvironment(name);
    // A variable that is set but empty counts as unset, so the next name is tried.
    if (value && *value) return value;
  }
  return "C";
}

SystemLocale readSystemLocale() {
  return {systemLocaleName([](const char* name) { return std::getenv(name); }), detectTimeZone()};
}

}  // namespace tandrel
