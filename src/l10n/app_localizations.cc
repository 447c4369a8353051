/*
 * Maps a locale to a language index and serves that language's messages by number. The index is
 * the link between the parts: it picks the row of the text table, the locale name and the lazily
 * built strings.
 */
#include "l10n/app_localizations.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "l10n/language_code.h"

namespace tandrel {
namespace l10n_data {
extern const char* const kTexts[10][AppLocalizations::kMessageCount];
}

namespace {

constexpr std::array<std::string_view, 10> kLanguages{"ar", "en", "es", "fr", "hi",
                                                      "id", "ms", "nl", "pt", "zh"};

int languageOf(std::string_view locale) {
  const std::string code = canonicalLanguageCode(locale);
  for (size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i] == code) return int(i);
  }
  return -1;
}

// Each language's texts as std::string, built on first use so that getters
// hand out references without allocating. once guards tables.
struct Tables {
  std::array<std::once_flag, 10> once;
  std::array<std::vector<std::string>, 10> texts;
};

// Never freed, so references handed out stay valid even while other statics are destroyed at exit.
Tables& tables() {
  static auto* t = new Tables();
  return *t;
}

}  // namespace

AppLocalizations AppLocalizations::forLocale(std::string_view locale) {
  const int language = languageOf(locale);
  if (language < 0) {
    throw std::logic_error(
        "AppLocalizations.delegate failed to load unsupported locale \"" + std::string(locale) +
        "\". This is likely an issue with the localizations generation tool. Please file an "
        "issue on GitHub with a reproducible sample app and the gen-l10n configuration that "
        "was used.");
  }
  return AppLocalizations(language);
}

bool AppLocalizations::isSupported(std::string_view locale) { return languageOf(locale) >= 0; }

const std::string& AppLocalizations::localeName() const {
  static const std::array<std::string, 10> names{"ar", "en", "es", "fr", "hi",
                                                 "id", "ms", "nl", "pt", "zh"};
  return names[language_];
}

// message must lie in 0 to kMessageCount - 1. The first call for a language fills its list exactly
// once, even with several threads; the list never changes afterwards, which keeps the returned
// references valid.
const std::string& AppLocalizations::rawText(int message) const {
  auto& t = tables();
  std::call_once(t.once[language_], [&] {
    auto& list = t.texts[language_];
    list.reserve(kMessageCount);
    for (int i = 0; i < kMessageCount; ++i) list.emplace_back(l10n_data::kTexts[language_][i]);
  });
  return t.texts[language_][message];
}

}  // namespace tandrel
