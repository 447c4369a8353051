/*
 * Holds the language in use as one atomic index into a fixed set of texts, so a reader on another
 * thread gets a complete set. Setting a different language swaps the index first and then tells
 * the listeners, which therefore already read the new texts.
 */
#include "l10n/current_texts.h"

#include <atomic>
#include <map>

namespace tandrel {
namespace {
// Index of the current language, -1 until first read.
std::atomic<int> currentLanguage{-1};
const AppLocalizations& textsOfIndex(int index) {
  // The order must match languageIndex(), which is used as the subscript.
  static const AppLocalizations all[10] = {
      AppLocalizations::forLocale("ar"), AppLocalizations::forLocale("en"),
      AppLocalizations::forLocale("es"), AppLocalizations::forLocale("fr"),
      AppLocalizations::forLocale("hi"), AppLocalizations::forLocale("id"),
      AppLocalizations::forLocale("ms"), AppLocalizations::forLocale("nl"),
      AppLocalizations::forLocale("pt"), AppLocalizations::forLocale("zh")};
  return all[index];
}

std::map<int, std::function<void()>>& listeners() {
  static std::map<int, std::function<void()>> all;
  return all;
}
}  // namespace

const AppLocalizations& currentTexts() {
  int index = currentLanguage.load();
  if (index < 0) {
    index = AppLocalizations::forLocale("id").languageIndex();
    // Stores the default only if the index is still -1. A language set between the two loads wins,
    // and the second load picks it up.
    int expected = -1;
    currentLanguage.compare_exchange_strong(expected, index);
    index = currentLanguage.load();
  }
  return textsOfIndex(index);
}

void setCurrentTexts(const AppLocalizations& texts) {
  const int previous = currentLanguage.exchange(texts.languageIndex());
  if (previous == texts.languageIndex()) return;
  // A copy: a listener may remove itself while being told.
  const auto snapshot = listeners();
  for (const auto& [id, listener] : snapshot) listener();
}

// Ids start at 1 and are not reused after a removal.
int addCurrentTextsListener(std::function<void()> listener) {
  static int nextId = 1;
  listeners().emplace(nextId, std::move(listener));
  return nextId++;
}

void removeCurrentTextsListener(int id) { listeners().erase(id); }

}  // namespace tandrel
