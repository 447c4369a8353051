#pragma once

#include <string>

namespace tandrel {

// Makes the UI language the language that Pango shapes text and picks fonts
// for, in every widget that exists and every widget placed afterwards: Han
// characters then take the forms of the language ("zh" is Simplified
// Chinese) instead of those of the process locale. Main thread only.
void applyTextLanguage(const std::string& locale);

// The Pango language tag of a UI language ("zh" gives "zh-cn").
std::string textLanguageTag(const std::string& locale);

}  // namespace tandrel
