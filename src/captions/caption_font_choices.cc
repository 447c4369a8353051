/*
 * Appends groups of names in a fixed order while one set of names already taken filters out
 * repeats. The overload for a library asks it for both inputs and passes them on.
 */
#include "captions/caption_font_choices.h"

#include <algorithm>

namespace tandrel {

std::vector<std::string> captionFontChoices(const std::set<std::string>& builtInFamilies,
                                            const FontFamilyMap& families) {
  std::vector<std::string> choices{"Arial",   "Arial Black",  "Impact",     "Georgia",
                                   "Verdana", "Trebuchet MS", "Courier New"};
  std::set<std::string> seen(choices.begin(), choices.end());
  auto addSorted = [&](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
      // insert reports false for a name already listed, so a built-in "Impact" would keep its
      // place among the standard names.
      if (seen.insert(name).second) choices.push_back(std::move(name));
    }
  };
  // A std::set is already sorted.
  addSorted({builtInFamilies.begin(), builtInFamilies.end()});
  std::vector<std::string> others;
  // Families the library counts as its own were added above, so what remains here is the user's.
  for (const auto& [family, files] : families) {
    if (!builtInFamilies.contains(family)) others.push_back(family);
  }
  addSorted(std::move(others));
  return choices;
}

std::vector<std::string> captionFontChoices(const FontLibrary& library) {
  return captionFontChoices(library.builtInFamilies(), library.familyFiles());
}

}  // namespace tandrel
