/*
 * Checks the order of the caption font list: seven standard names in a fixed order, then built-in
 * families, then imported ones, the last two groups alphabetical.
 */
#include "captions/caption_font_choices.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

TEST(CaptionFontChoices, StandardNamesThenBuiltInsThenImportsEachOnce) {
  // "Impact" is also a built-in family and "Anton" also an import's family.
  const std::set<std::string> builtIn{"Inter", "Anton", "Impact"};
  const FontFamilyMap families{{"Inter", {"bundled/Inter-400.ttf"}},
                               {"Zeta Sans", {"Zeta.ttf"}},
                               {"Anton", {"bundled/Anton-400.ttf", "Anton2.ttf"}},
                               {"Impact", {"bundled/Impact.ttf"}},
                               {"Alpha", {"Alpha.otf"}},
                               {"Arial", {"Arial.ttf"}}};
  // A name stays in the first group that has it: Impact and Arial are standard, Anton is built in.
  // Zeta Sans was listed before Alpha but comes after it.
  EXPECT_EQ(captionFontChoices(builtIn, families),
            (std::vector<std::string>{"Arial", "Arial Black", "Impact", "Georgia", "Verdana",
                                      "Trebuchet MS", "Courier New", "Anton", "Inter", "Alpha",
                                      "Zeta Sans"}));
  // The standard names are offered even with no fonts given.
  EXPECT_EQ(captionFontChoices({}, {}).size(), 7u);
}

}  // namespace
}  // namespace tandrel
