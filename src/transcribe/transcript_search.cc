/*
 * Finds phrases in a transcript's word list and makes short labels for word ranges. Query and
 * transcript words pass through the same lower-casing and punctuation removal, so the comparison
 * itself is a plain byte comparison. Matches are reported as word indexes into the WordIndex, the
 * same kind of index that the label function takes.
 */
#include "transcribe/transcript_search.h"

#include <glib.h>

#include "transcribe/transcript_words.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

// Lower-cased like the rest of the UI text: ASCII directly, anything else
// through GLib's Unicode case mapping.
std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Maps the whole original text again, not just the rest, so the ASCII letters already
      // lowered in `lower` are replaced together with everything else.
      gchar* mapped = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
      lower = mapped;
      g_free(mapped);
      return lower;
    }
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return lower;
}

std::string searchForm(std::string_view word) { return normalizeSearchWord(lowerCased(word)); }

}  // namespace

std::string normalizeSearchWord(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    switch (c) {
      case '.':
      case ',':
      case '!':
      case '?':
      case ';':
      case ':':
      case '"':
      case '\'':
      case '(':
      case ')':
      case '[':
      case ']':
        // Continues the for loop, not the switch, so the character never reaches the append below.
        continue;
      default:
        break;
    }
    if (word.substr(i).starts_with("\xE2\x80\xA6")) {  // …
      // The ellipsis is three bytes long: two are skipped here and the third by the loop's own
      // step.
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

std::vector<PhraseMatch> findPhraseMatches(const WordIndex& index, std::string_view query) {
  std::vector<std::string> queryWords = splitWords(lowerCased(query));
  for (auto& word : queryWords) word = normalizeSearchWord(word);
  std::vector<PhraseMatch> matches;
  if (queryWords.empty()) return matches;
  const auto& words = index.words();
  std::vector<std::string> forms;
  forms.reserve(words.size());
  for (const auto& word : words) forms.push_back(searchForm(word.text));
  const std::size_t n = queryWords.size();
  // Written as a sum because `forms.size() - n` would wrap around for a query longer than the
  // transcript. With 5 words and a 2-word query, j runs from 0 to 3.
  for (std::size_t j = 0; j + n <= forms.size(); ++j) {
    bool all = true;
    for (std::size_t k = 0; k < n && all; ++k) {
      // The prefix rule for the last word lets a search match while it is still being typed: "the
      // qui" finds "The quick,", but "th quick" does not, as "th" must equal its word.
      all = k + 1 < n ? forms[j + k] == queryWords[k] : forms[j + k].starts_with(queryWords[k]);
    }
    if (all) matches.push_back({j, j + n - 1});
  }
  return matches;
}

std::string transcriptRangeLabel(const WordIndex& index, std::size_t first, std::size_t last) {
  std::string label;
  const auto& words = index.words();
  // A `last` beyond the end is cut to the words there are; a `first` beyond `last` or the end
  // gives an empty label.
  for (std::size_t i = first; i <= last && i < words.size(); ++i) {
    if (i > first) label += ' ';
    label += words[i].text;
  }
  constexpr glong kMaxCharacters = 40;
  // Text that is not valid UTF-8 is returned at full length, because the GLib length and offset
  // functions need valid input.
  if (!g_utf8_validate_len(label.data(), label.size(), nullptr) ||
      g_utf8_strlen(label.data(), static_cast<gssize>(label.size())) <= kMaxCharacters) {
    return label;
  }
  // Turns the character count into a byte position: 40 two-byte letters are cut at byte 80.
  const char* cut = g_utf8_offset_to_pointer(label.data(), kMaxCharacters);
  label.resize(std::size_t(cut - label.data()));
  return label + "\xE2\x80\xA6";
}

}  // namespace tandrel
