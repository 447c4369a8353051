#pragma once

#include <set>
#include <string>
#include <vector>

#include "captions/font_library.h"

namespace tandrel {

// The font families offered for captions: the seven standard names, then
// the library's built-in families sorted, then its other families (the
// user's imports) sorted; a name already offered is not repeated.
std::vector<std::string> captionFontChoices(const std::set<std::string>& builtInFamilies,
                                            const FontFamilyMap& families);
std::vector<std::string> captionFontChoices(const FontLibrary& library);

}  // namespace tandrel
