#include "l10n/current_texts.h"

#include <atomic>

namespace tandrel {
namespace {
// Index of the current language, -1 until first read.
std::atomic<int> currentLanguage{-1};
const AppLocalizations& textsOfIndex(int index) {
  static const AppLocalizations all[10] = {
      AppLocalizations::forLocale("ar"), AppLocalizations::forLocale("en"),
      AppLocalizations::forLocale("es"), AppLocalizations::forLocale("fr"),
      AppLocalizations::forLocale("hi"), AppLocalizations::forLocale("id"),
      AppLocalizations::forLocale("ms"), AppLocalizations::forLocale("nl"),
      AppLocalizations::forLocale("pt"), AppLocalizations::forLocale("zh")};
  return all[index];
}
}  // namespace

const AppLocalizations& currentTexts() {
  int index = currentLanguage.load();
  if (index < 0) {
    index = AppLocalizations::forLocale("id").languageIndex();
    int expected = -1;
    currentLanguage.compare_exchange_strong(expected, index);
    index = currentLanguage.load();
  }
  return textsOfIndex(index);
}

void setCurrentTexts(const AppLocalizations& texts) {
  currentLanguage.store(texts.languageIndex());
}

}  // namespace tandrel
