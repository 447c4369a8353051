#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// "&H" + inverted alpha, blue, green, red (upper-case hexadecimal).
std::string assColour(int64_t argb);
// "&H" + blue, green, red + "&", for \c-style override tags.
std::string assOverrideColour(int64_t argb);
// H:MM:SS.cc, centiseconds rounded half away from zero.
std::string formatAssTime(int64_t ms);
void appendAssTime(std::string& out, int64_t ms);

// Text safe inside an event: backslash and braces become their full-width
// forms (no override block can open), LF, CR LF and CR become "\N", a tab a
// blank, other control characters are dropped; then font fallback applies.
std::string escapeAssText(std::string_view text);
// Extra override tags written after a fallback family's {\fn...} (its own
// font size); empty for none. Tags given here are reset at the switch back.
using FallbackFontTags = std::function<std::string(std::string_view family)>;

std::string escapeAssText(std::string_view text, const FallbackFontTags& fallbackTags);

// Wraps runs of Chinese, Japanese, Korean and Devanagari script in a
// {\fn...} switch to a family that has them, and back with {\fn}.
std::string applyFallbackFonts(std::string_view text, const FallbackFontTags& fallbackTags = {});

// One stretch of text drawn in one fallback family (empty: the text's own
// font), as applyFallbackFonts splits it. Byte offsets into the text.
struct FallbackFontRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view family{};
};
// The runs covering the whole text, in order; blanks and ASCII punctuation
// stay in the run before them.
std::vector<FallbackFontRun> fallbackFontRuns(std::string_view text);

// A name written into a comma-separated field (font family, style name):
// commas and line breaks would shift the fields after it, so they become
// blanks.
std::string assFieldText(std::string_view text);

// Upper case by Unicode rules.
std::string upperCased(std::string_view text);
// The comparison key of a word against keywords: lower case with every
// character that is not a letter or digit removed.
std::string keywordWordKey(std::string_view word);
// The same into a buffer that is reused between words.
void keywordWordKey(std::string_view word, std::string& key);

}  // namespace tandrel
