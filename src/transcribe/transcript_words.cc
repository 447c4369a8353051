/*
 * Splits text into words and gives each one a share of a time span. One scanner measures words and
 * the other cuts them, and both step through UTF-8 byte by byte where it is invalid, so damaged
 * text still gets through. The spreading relies on every piece being non-empty.
 */
#include "transcribe/transcript_words.h"

#include <glib.h>

#include <cmath>

namespace tandrel {
namespace {

// Length in UTF-16 code units, the unit word shares are measured in.
int64_t utf16Length(std::string_view word) {
  int64_t units = 0;
  const char* p = word.data();
  const char* end = p + word.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib returns these two values for an invalid and for an incomplete sequence; such a byte
    // counts as one unit and the scan goes on with the next byte.
    if (c == gunichar(-1) || c == gunichar(-2)) {
      ++units;
      ++p;
      continue;
    }
    // Characters from U+10000 up take a surrogate pair, so "a😀" measures 1 + 2 = 3.
    units += c >= 0x10000 ? 2 : 1;
    p = g_utf8_next_char(p);
  }
  return units;
}

}  // namespace

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    const bool valid = c != gunichar(-1) && c != gunichar(-2);
    const char* next = valid ? g_utf8_next_char(p) : p + 1;
    if (valid && g_unichar_isspace(c)) {
      // Inside a run of white space `current` is already empty, so no empty piece arises.
      if (!current.empty()) words.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before reuse.
      current.clear();
    } else {
      current.append(p, next);
    }
    p = next;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::vector<TranscriptWord> spreadWordsOverSpan(std::string_view text, int64_t startMs,
                                                int64_t endMs) {
  const auto pieces = splitWords(text);
  std::vector<int64_t> lengths;
  int64_t total = 0;
  for (const auto& piece : pieces) total += lengths.emplace_back(utf16Length(piece));
  // An end before the start counts as a span of 0, which puts all words at `startMs`.
  const double span = double(std::max<int64_t>(endMs - startMs, 0));
  std::vector<TranscriptWord> words;
  int64_t before = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    TranscriptWord word;
    word.text = pieces[i];
    // Both times come from the running length, not from summed rounded durations, so rounding
    // errors do not add up and each end equals the next start. "a bcd" over 1000 to 2000 has
    // lengths 1 and 3: "a" gets 1000 to 1250, "bcd" 1250 to 2000. `total` is not 0 here, as each
    // piece has at least one unit.
    word.start = startMs + std::llround(span * double(before) / double(total));
    before += lengths[i];
    word.end = startMs + std::llround(span * double(before) / double(total));
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace tandrel
