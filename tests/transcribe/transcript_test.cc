/*
 * Covers the transcript value types: their JSON form, text edits that keep or share out word
 * times, filler word detection and the lookup of a word by time. Values are compared whole, so a
 * lost confidence, language or time fails a test as surely as a wrong word. The reading tests go
 * from JSON text to a transcript and the writing tests go the other way, with a round trip joining
 * the two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_read.h"
#include "transcribe/transcript.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

TranscriptWord word(int64_t start, int64_t end, std::string text,
                    std::optional<double> confidence = std::nullopt) {
  return {start, end, std::move(text), confidence};
}

// Holds a word with a confidence, a word without one and a segment without words, so that both
// forms of the optional key and an empty list are written.
Transcript sample() {
  return {TranscriptSource::whisper,
          "id",
          {TranscriptSegment{0, 900, {word(0, 400, "Halo", 0.5), word(400, 900, "semua,")}},
           TranscriptSegment{1000, 1500, {}}}};
}

TEST(TranscriptJson, WritesCompactVersionTwoWithOptionalKeysLeftOut) {
  EXPECT_EQ(sample().toJsonText(),
            R"({"v":2,"source":"whisper","lang":"id","segments":[{"s":0,"e":900,"w":[)"
            R"({"s":0,"e":400,"t":"Halo","c":0.5},{"s":400,"e":900,"t":"semua,"}]},)"
            R"({"s":1000,"e":1500,"w":[]}]})");
  EXPECT_EQ(Transcript{TranscriptSource::imported}.toJsonText(),
            R"({"v":2,"source":"imported","segments":[]})");
}

TEST(TranscriptJson, RoundTripsEverySource) {
  for (auto source :
       {TranscriptSource::sourceSubtitle, TranscriptSource::imported, TranscriptSource::whisper}) {
    auto transcript = sample();
    transcript.source = source;
    EXPECT_EQ(Transcript::fromJsonText(transcript.toJsonText()), transcript);
  }
  // The sample has a language, so its absence needs a round trip of its own.
  auto noLanguage = sample();
  noLanguage.language.reset();
  EXPECT_EQ(Transcript::fromJsonText(noLanguage.toJsonText()), noLanguage);
}

TEST(TranscriptJson, ReadsTheAcceptedShapeAndRefusesAnythingElse) {
  struct Case {
    const char* json;
    std::optional<Transcript> expected;  // none: the read must fail
  };
  const Transcript emptyWhisper{TranscriptSource::whisper};
  // Expected from times with fractions, which are cut and not rounded: 1.9 becomes 1 and 4.5
  // becomes 4. The word at 3 to 4 lies outside its segment at 1 to 2, and reading accepts that.
  const Transcript fractional{
      TranscriptSource::imported, std::nullopt, {TranscriptSegment{1, 2, {word(3, 4, "a")}}}};
  // A null "lang" or "c" counts as left out, and neither an unknown key nor another "v" stops the
  // read. The source name must match in case as well, so "Whisper" is refused.
  const std::vector<Case> cases = {
      {R"({"source":"whisper","segments":[]})", emptyWhisper},
      {R"({"source":"whisper","lang":null,"segments":[],"v":7,"x":1})", emptyWhisper},
      {R"({"source":"imported","segments":[{"s":1.9,"e":2,"w":[{"s":3,"e":4.5,"t":"a","c":null}]}]})",
       fractional},
      {R"({"source":"Whisper","segments":[]})", std::nullopt},
      {R"({"source":"unknown","segments":[]})", std::nullopt},
      {R"({"segments":[]})", std::nullopt},
      {R"({"source":2,"segments":[]})", std::nullopt},
      {R"({"source":"whisper"})", std::nullopt},
      {R"({"source":"whisper","segments":{}})", std::nullopt},
      {R"({"source":"whisper","segments":[1]})", std::nullopt},
      {R"({"source":"whisper","lang":3,"segments":[]})", std::nullopt},
      {R"({"source":"whisper","segments":[{"s":0,"e":1}]})", std::nullopt},
      {R"({"source":"whisper","segments":[{"s":"0","e":1,"w":[]}]})", std::nullopt},
      {R"({"source":"whisper","segments":[{"s":0,"e":1,"w":[{"s":0,"e":1}]}]})", std::nullopt},
      {R"({"source":"whisper","segments":[{"s":0,"e":1,"w":[{"s":0,"e":1,"t":"a","c":"x"}]}]})",
       std::nullopt},
      {R"({"source":"whisper","segments":[{"s":0,"e":1,"w":["a"]}]})", std::nullopt},
      {R"([])", std::nullopt},
      {R"({"source":"whisper","segments":[)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.expected) {
      EXPECT_EQ(Transcript::fromJsonText(c.json), *c.expected);
    } else {
      // Text that is not complete JSON and JSON of the wrong shape both have to end in the same
      // exception type.
      EXPECT_THROW(Transcript::fromJsonText(c.json), JsonReadError);
    }
  }
}

TEST(TranscriptSegment, WithTextKeepsTimesOnlyForTheSameWordCount) {
  const TranscriptSegment segment{1000, 1300, {word(1000, 1100, "a", 0.9), word(1100, 1300, "b")}};
  // Two words replace two, so times and confidence stay with the position, even though the words
  // themselves differ.
  EXPECT_EQ(segment.withText(" x  yy "),
            (TranscriptSegment{1000, 1300, {word(1000, 1100, "x", 0.9), word(1100, 1300, "yy")}}));
  // Three words replace two, so the 300 ms are shared out by word length and the old confidence is
  // dropped. The lengths 1, 2 and 1 add up to 4, which gives 75 ms for each letter: "bb" gets 150
  // ms, from 1075 to 1225.
  EXPECT_EQ(
      segment.withText("a bb c"),
      (TranscriptSegment{
          1000, 1300, {word(1000, 1075, "a"), word(1075, 1225, "bb"), word(1225, 1300, "c")}}));
  EXPECT_EQ(segment.withText("  "), (TranscriptSegment{1000, 1300, {}}));
  EXPECT_EQ(TranscriptSegment::fromText(1000, 1300, "a bb"),
            (TranscriptSegment{1000, 1300, {word(1000, 1100, "a"), word(1100, 1300, "bb")}}));
  // With an end before the start there is no time to share out: both words get zero length at the
  // start, and the segment keeps its own times.
  EXPECT_EQ(TranscriptSegment::fromText(500, 400, "a bb"),
            (TranscriptSegment{500, 400, {word(500, 500, "a"), word(500, 500, "bb")}}));
}

TEST(Transcript, ReplaceSegmentTextPlainTextAndWordDebugText) {
  const auto replaced = sample().replaceSegmentText(1, "baru lagi");
  EXPECT_EQ(replaced.source, TranscriptSource::whisper);
  EXPECT_EQ(replaced.language, "id");
  EXPECT_TRUE(replaced.segments[0].words.sharesWith(sample().segments[0].words) ||
              replaced.segments[0] == sample().segments[0]);
  // A newline stands between segments and none follows the last, unlike the txt export, which ends
  // with one.
  EXPECT_EQ(replaced.plainText(), "Halo semua,\nbaru lagi");
  EXPECT_EQ(Transcript{}.plainText(), "");
  EXPECT_EQ(debugTextOf(word(5, 9, "hi")), "Word(5-9 \"hi\")");
}

TEST(Transcript, FillerWordRangesMatchLettersOnly) {
  const Transcript transcript{
      TranscriptSource::whisper,
      std::nullopt,
      {TranscriptSegment{0,
                         1000,
                         {word(0, 100, "Hmm..."), word(100, 200, "ehh"), word(200, 300, "EH"),
                          word(300, 400, "umm-hmm"), word(400, 500, "Um,")}},
       TranscriptSegment{1000,
                         2000,
                         {word(1000, 1100, "UHM!"), word(1100, 1200, "uh-huh"),
                          word(1200, 1300, "anu"), word(1300, 1400, "eeh")}}}};
  // Case and punctuation do not count, so "Hmm..." and "UHM!" qualify. The word as a whole has to
  // fit, though: "ehh" and "eeh" do not pass for "EH", and "umm-hmm" is not taken for the "hmm"
  // inside it.
  EXPECT_EQ(
      transcript.fillerWordRanges(),
      (std::vector<SourceRange>{{0, 100}, {200, 300}, {400, 500}, {1000, 1100}, {1200, 1300}}));
}

TEST(WordIndex, IndexAtTreatsEndsAsExclusiveAndGapsAsNone) {
  const Transcript transcript{TranscriptSource::whisper,
                              std::nullopt,
                              {TranscriptSegment{0, 300, {word(0, 100, "a"), word(100, 200, "b")}},
                               TranscriptSegment{300, 500, {word(300, 400, "c")}}}};
  const WordIndex index(transcript);
  ASSERT_EQ(index.size(), 3u);
  // Time 100 belongs to the word that starts there, not to the one that ends there. From 200 to
  // 299 the first segment is still running but its words are over, so there is no index.
  const std::vector<std::pair<int64_t, int>> cases = {
      {-1, -1}, {0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, -1}, {250, -1}, {300, 2}, {400, -1}};
  for (auto [time, expected] : cases) EXPECT_EQ(index.indexAt(time), expected) << time;
  EXPECT_EQ(WordIndex().indexAt(0), -1);
}

}  // namespace
}  // namespace tandrel
