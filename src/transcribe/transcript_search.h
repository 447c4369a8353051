#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

class WordIndex;

// One phrase found in a transcript: first and last word index, inclusive.
struct PhraseMatch {
  std::size_t first = 0;
  std::size_t last = 0;
  bool operator==(const PhraseMatch&) const = default;
};

// The word without . , ! ? ; : " ' ( ) [ ] and the ellipsis "…".
std::string normalizeSearchWord(std::string_view word);

// Every run of words that reads as the query, case and the punctuation of
// normalizeSearchWord ignored: each query word equals its word, except the
// last, which only needs to start it. Matches may overlap and come in word
// order; a query without words finds nothing.
std::vector<PhraseMatch> findPhraseMatches(const WordIndex& index, std::string_view query);

// The words' texts joined by blanks; past 40 characters (code points, so a
// cut never splits a UTF-8 sequence) the first 40 and "…".
std::string transcriptRangeLabel(const WordIndex& index, std::size_t first, std::size_t last);

}  // namespace tandrel
