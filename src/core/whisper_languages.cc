/*
 * Holds a constant table of language codes with their own names and builds the choices of a
 * language setting from it. The choices start with automatic detection, go on with a fixed short
 * list, and end with the remaining languages sorted by name. The table never changes, so views and
 * pointers into it stay valid for the whole run.
 */
#include "core/whisper_languages.h"

#include <algorithm>
#include <array>

#include <glib.h>

#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The size is part of the type: a row too many fails to compile, while a row too few leaves an
// empty entry at the end. Change the number together with the rows.
constexpr std::array<WhisperLanguage, 100> kLanguages = {{
    {"af", "Afrikaans"},
    {"am", "አማርኛ"},
    {"ar", "العربية"},
    {"as", "অসমীয়া"},
    {"az", "Azərbaycanca"},
    {"ba", "Башҡортса"},
    {"be", "Беларуская"},
    {"bg", "Български"},
    {"bn", "বাংলা"},
    {"bo", "བོད་སྐད"},
    {"br", "Brezhoneg"},
    {"bs", "Bosanski"},
    {"ca", "Català"},
    {"cs", "Čeština"},
    {"cy", "Cymraeg"},
    {"da", "Dansk"},
    {"de", "Deutsch"},
    {"el", "Ελληνικά"},
    {"en", "English"},
    {"es", "Español"},
    {"et", "Eesti"},
    {"eu", "Euskara"},
    {"fa", "فارسی"},
    {"fi", "Suomi"},
    {"fo", "Føroyskt"},
    {"fr", "Français"},
    {"gl", "Galego"},
    {"gu", "ગુજરાતી"},
    {"ha", "Hausa"},
    {"haw", "ʻŌlelo Hawaiʻi"},
    {"he", "עברית"},
    {"hi", "हिन्दी"},
    {"hr", "Hrvatski"},
    {"ht", "Kreyòl ayisyen"},
    {"hu", "Magyar"},
    {"hy", "Հայերեն"},
    {"id", "Bahasa Indonesia"},
    {"is", "Íslenska"},
    {"it", "Italiano"},
    {"ja", "日本語"},
    {"jw", "Basa Jawa"},
    {"ka", "ქართული"},
    {"kk", "Қазақша"},
    {"km", "ខ្មែរ"},
    {"kn", "ಕನ್ನಡ"},
    {"ko", "한국어"},
    {"la", "Latina"},
    {"lb", "Lëtzebuergesch"},
    {"ln", "Lingála"},
    {"lo", "ລາວ"},
    {"lt", "Lietuvių"},
    {"lv", "Latviešu"},
    {"mg", "Malagasy"},
    {"mi", "Māori"},
    {"mk", "Македонски"},
    {"ml", "മലയാളം"},
    {"mn", "Монгол"},
    {"mr", "मराठी"},
    {"ms", "Bahasa Melayu"},
    {"mt", "Malti"},
    {"my", "မြန်မာ"},
    {"ne", "नेपाली"},
    {"nl", "Nederlands"},
    {"nn", "Nynorsk"},
    {"no", "Norsk"},
    {"oc", "Occitan"},
    {"pa", "ਪੰਜਾਬੀ"},
    {"pl", "Polski"},
    {"ps", "پښتو"},
    {"pt", "Português"},
    {"ro", "Română"},
    {"ru", "Русский"},
    {"sa", "संस्कृतम्"},
    {"sd", "سنڌي"},
    {"si", "සිංහල"},
    {"sk", "Slovenčina"},
    {"sl", "Slovenščina"},
    {"sn", "chiShona"},
    {"so", "Soomaali"},
    {"sq", "Shqip"},
    {"sr", "Српски"},
    {"su", "Basa Sunda"},
    {"sv", "Svenska"},
    {"sw", "Kiswahili"},
    {"ta", "தமிழ்"},
    {"te", "తెలుగు"},
    {"tg", "Тоҷикӣ"},
    {"th", "ไทย"},
    {"tk", "Türkmençe"},
    {"tl", "Tagalog"},
    {"tr", "Türkçe"},
    {"tt", "Татарча"},
    {"uk", "Українська"},
    {"ur", "اردو"},
    {"uz", "Oʻzbekcha"},
    {"vi", "Tiếng Việt"},
    {"yi", "ייִדיש"},
    {"yo", "Yorùbá"},
    {"yue", "粵語"},
    {"zh", "中文"},
}};

// Offered right after "auto", in this order.
constexpr std::array<std::string_view, 12> kFirstChoices = {"id", "en", "ms", "jw", "su", "ar",
                                                            "hi", "zh", "nl", "es", "fr", "pt"};

std::string choiceLabel(const WhisperLanguage& language) {
  return std::string(language.nativeName) + " · " + std::string(language.code);
}

// The code must be in the table, since the search result is dereferenced without a check. The
// codes in kFirstChoices meet this; a new one there needs its row in kLanguages too.
const WhisperLanguage& languageOf(std::string_view code) {
  return *std::find_if(kLanguages.begin(), kLanguages.end(),
                       [code](const WhisperLanguage& l) { return l.code == code; });
}

// Own names compare by their case-folded collation keys, so "Éesti" and
// "eesti" sort beside "Eesti".
std::string sortKeyOf(std::string_view name) {
  // The length is passed because a string_view need not end in a zero byte; the folded copy does,
  // hence the -1 below. GLib allocates both results, so they are freed once the key is copied into
  // out.
  gchar* folded = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
  gchar* key = g_utf8_collate_key(folded, -1);
  std::string out(key);
  g_free(key);
  g_free(folded);
  return out;
}

}  // namespace

// The span refers to the constant table itself, so callers may keep it.
std::span<const WhisperLanguage> whisperLanguages() { return kLanguages; }

bool isWhisperLanguageCode(std::string_view code) {
  return std::any_of(kLanguages.begin(), kLanguages.end(),
                     [code](const WhisperLanguage& l) { return l.code == code; });
}

std::vector<std::pair<std::string, std::string>> whisperLanguageChoices() {
  std::vector<std::pair<std::string, std::string>> choices;
  // One more than the table, for "auto", as each language appears exactly once.
  choices.reserve(kLanguages.size() + 1);
  // The label is read at each call, so it comes from the texts current at that moment.
  choices.emplace_back("auto", currentTexts().whisperLanguageAutoDetect());
  for (std::string_view code : kFirstChoices) {
    choices.emplace_back(std::string(code), choiceLabel(languageOf(code)));
  }
  // Each sort key is computed once here and not at every comparison; the pointer leads back to the
  // table row.
  std::vector<std::pair<std::string, const WhisperLanguage*>> rest;
  for (const auto& language : kLanguages) {
    // Languages already offered among the first choices are left out, or they would be listed
    // twice.
    if (std::find(kFirstChoices.begin(), kFirstChoices.end(), language.code) !=
        kFirstChoices.end()) {
      continue;
    }
    rest.emplace_back(sortKeyOf(language.nativeName), &language);
  }
  // Collation keys are made for plain byte comparison, which gives the locale's order. Equal keys
  // keep the order of the table.
  std::stable_sort(rest.begin(), rest.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, language] : rest) {
    choices.emplace_back(std::string(language->code), choiceLabel(*language));
  }
  return choices;
}

}  // namespace tandrel
