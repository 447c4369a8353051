/*
 * Exercises phrase search over a word index, the normalising of a search word and the label made
 * for a range of words. The indexes are built from plain segment texts, and words are numbered on
 * from one segment to the next, so an expected match is a pair of first and last word numbers that
 * may cross a segment border.
 */
#include "transcribe/transcript_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "transcribe/transcript.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

using ::testing::ElementsAreArray;

WordIndex indexOf(std::vector<std::string> segmentTexts) {
  Transcript transcript;
  std::vector<TranscriptSegment> segments;
  int64_t start = 0;
  for (const auto& text : segmentTexts) {
    segments.push_back(TranscriptSegment::fromText(start, start + 1000, text));
    start += 1000;
  }
  transcript.segments = SharedList<TranscriptSegment>(std::move(segments));
  return WordIndex(transcript);
}

struct SearchCase {
  const char* query;
  std::vector<PhraseMatch> matches;
};

TEST(FindPhraseMatches, IgnoresCaseAndPunctuationAndTakesTheLastWordAsAPrefix) {
  // Words:            0      1       2      3      4       5        6        7
  const auto index = indexOf({"Say hello world! (Hello)", "WORLD… wordy \"Über\" straße"});
  // The second match of "Hello, World" joins word 3, the last of the first segment, to word 4, the
  // first of the second. "STRASSE" finds nothing because ß is not folded to ss, and the last query
  // has nine words where the index has eight.
  const SearchCase cases[] = {
      {"Hello, World", {{1, 2}, {3, 4}}},
      {"wor", {{2, 2}, {4, 4}, {5, 5}}},
      {"  hello   wor ", {{1, 2}, {3, 4}}},
      {"world hello", {{2, 3}}},
      {"über STRASSE", {}},
      {"ÜBER str", {{6, 7}}},
      {"hello world wordy", {{3, 5}}},
      {"", {}},
      {"   ", {}},
      {"say hello world hello world wordy über straße more", {}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(findPhraseMatches(index, c.query), ElementsAreArray(c.matches)) << c.query;
  }
}

TEST(NormalizeSearchWord, DropsTheListedPunctuationOnly) {
  // The hyphen is kept, while the apostrophe goes without splitting its word: "it's" becomes
  // "its".
  EXPECT_EQ(normalizeSearchWord("\"(it's)\"…[a];b:c,d.e!f?-g…"), "itsabcdef-g");
}

TEST(TranscriptRangeLabel, CutsPast40CharactersAtACharacter) {
  // 40 characters: kept whole; 41: the first 40 and an ellipsis. The
  // accented letters take two bytes each, so a byte cut would split one.
  const std::string ten = "éééééééééé";
  // Three tens, three spaces and seven letters make 40 characters; the eighth letter in the second
  // text makes 41.
  const auto index = indexOf({ten + " " + ten + " " + ten + " ééééééé",     // 40
                              ten + " " + ten + " " + ten + " éééééééé"});  // 41
  EXPECT_EQ(transcriptRangeLabel(index, 0, 3), ten + " " + ten + " " + ten + " ééééééé");
  EXPECT_EQ(transcriptRangeLabel(index, 4, 7), ten + " " + ten + " " + ten + " ééééééé…");
  EXPECT_EQ(transcriptRangeLabel(index, 3, 4), "ééééééé " + ten);
}

}  // namespace
}  // namespace tandrel
