#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tandrel {

// The face that draws a family at a weight and slant, as Pango picks it.
struct FontFace {
  std::filesystem::path file{};
  // The face's index in the file (a collection's face, a variable font's
  // named instance in the upper 16 bits).
  int index = 0;
  // The face's own family (name id 1): the name libass finds it under.
  std::string family{};
  // (usWinAscent + usWinDescent) / unitsPerEm, from the hhea ascender and
  // descender when the face has no OS/2 table: the height libass gives one
  // unit of font size.
  double emFactor = 1;

  bool operator==(const FontFace&) const = default;
};

// Family, CSS weight (100..900) and italic to the face drawn for them.
// Thread-safe.
using FontFaceResolver =
    std::function<FontFace(const std::string& family, int weight, bool italic)>;

// The language every caption layout is shaped in, and faces are resolved
// for, so that the interface language never changes a caption's face.
inline constexpr const char* kCaptionFontLanguage = "en";

}  // namespace tandrel
