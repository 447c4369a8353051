#pragma once

#include <functional>

#include "l10n/app_localizations.h"

namespace tandrel {

// The texts for code without a view context (failure messages, status texts,
// enumeration labels). Indonesian until the application root first sets it.
// Read and written on the main thread; a worker reading it sees either the
// old or the new texts, both complete.
const AppLocalizations& currentTexts();
void setCurrentTexts(const AppLocalizations& texts);

// Main thread only: called after setCurrentTexts changes the language.
int addCurrentTextsListener(std::function<void()> listener);
void removeCurrentTextsListener(int id);

}  // namespace tandrel
