/*
 * Checks how whisper's JSON output becomes a transcript, from single tokens up to whole files.
 * wordsFromWhisperTokens is tested alone on built tokens, for joining, timing and confidence.
 * parseWhisperOutput is then tested on JSON text, covering the choice between tokens and plain
 * text, refused shapes, and input that strict JSON would not allow. The last tests cover fixture
 * files in two token forms and characters split across segments. Times are in milliseconds, except
 * t_dtw, which counts hundredths of a second.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "transcribe/whisper_output.h"

namespace tandrel {
namespace {

using nlohmann::json;

TranscriptWord whisperWord(int64_t start, int64_t end, std::string text,
                           std::optional<double> confidence = std::nullopt) {
  return {start, end, std::move(text), confidence};
}

// Leaves out the "p" key when no value is given, because an absent confidence and a confidence of
// zero must lead to different means.
json token(std::string text, int64_t from, int64_t to, std::optional<double> p = std::nullopt) {
  json t = {{"text", std::move(text)}, {"offsets", {{"from", from}, {"to", to}}}};
  if (p) t["p"] = *p;
  return t;
}

// Compares field by field so that confidence can have a tolerance: a mean such as (0.9 + 0.7) / 2
// need not equal 0.8 to the last bit.
void expectWords(const std::vector<TranscriptWord>& actual,
                 const std::vector<TranscriptWord>& expected) {
  // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(debugTextOf(expected[i]));
    EXPECT_EQ(actual[i].start, expected[i].start);
    EXPECT_EQ(actual[i].end, expected[i].end);
    EXPECT_EQ(actual[i].text, expected[i].text);
    // Must hold before the next line, which dereferences both values once the expected one is
    // present.
    ASSERT_EQ(actual[i].confidence.has_value(), expected[i].confidence.has_value());
    if (expected[i].confidence) EXPECT_NEAR(*actual[i].confidence, *expected[i].confidence, 1e-9);
  }
}

TEST(WhisperTokens, JoinPiecesAndPunctuationAndCutEnds) {
  struct Case {
    const char* name;
    json tokens;
    int64_t itemEnd;
    std::vector<TranscriptWord> expected;
  };
  // A leading blank starts a new word, but punctuation such as " -" joins the word before it,
  // while " (" opens a new one. A word's end is cut to the next word's start or the item's end,
  // yet never to before its own start: "a" at 500 to 900 followed by "b" at 300 becomes 500 to
  // 500. Tokens without p are left out of the mean, so 0.9, 0.7 and none give 0.8.
  const std::vector<Case> cases = {
      {"pieces and comma join",
       json::array({token(" Hel", 0, 200), token("lo", 200, 400), token(",", 400, 420)}),
       1000,
       {whisperWord(0, 420, "Hello,")}},
      {"cut to the next word's start",
       json::array({token(" Hel", 0, 200), token(",", 400, 700), token(" you", 600, 900)}),
       1000,
       {whisperWord(0, 600, "Hel,"), whisperWord(600, 900, "you")}},
      {"cut to the item's end",
       json::array({token(" Hello", 0, 1200)}),
       1000,
       {whisperWord(0, 1000, "Hello")}},
      {"never before its own start",
       json::array({token(" a", 500, 900), token(" b", 300, 400)}),
       1000,
       {whisperWord(500, 500, "a"), whisperWord(300, 400, "b")}},
      {"brackets, hyphen and quote",
       json::array({token(" x", 0, 100), token(" (", 100, 150), token("laughs", 150, 300),
                    token(")", 300, 350), token(" -", 350, 360), token(" \"", 360, 370),
                    token(" \xE2\x80\xA6", 370, 380)}),
       1000,
       {whisperWord(0, 100, "x"), whisperWord(100, 380, "(laughs)-\"\xE2\x80\xA6")}},
      {"special and blank tokens dropped",
       json::array({token("[_BEG_]", 0, 0), token("   ", 0, 10), token("", 0, 10),
                    token(" ok", 10, 90), token("[_TT_5]", 90, 90), json("not a token")}),
       1000,
       {whisperWord(10, 90, "ok")}},
      {"first token begins a word without a blank",
       json::array({token("ok", 10, 90)}),
       100,
       {whisperWord(10, 90, "ok")}},
      {"confidence is the mean of the present p",
       json::array({token(" a", 0, 100, 0.9), token("b", 100, 200, 0.7), token("c", 200, 300),
                    token(" d", 300, 400)}),
       400,
       {whisperWord(0, 300, "abc", 0.8), whisperWord(300, 400, "d")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectWords(wordsFromWhisperTokens(c.tokens, c.itemEnd), c.expected);
  }
  // A t_dtw of zero or more replaces the start taken from the offsets: 123 becomes 1230. The value
  // -1 means no time, so "b" keeps its 1500. A fraction is dropped before scaling, so 165.7
  // becomes 1650 and not 1657.
  auto dtw = token(" a", 1200, 1500);
  dtw["t_dtw"] = 123;
  auto off = token(" b", 1500, 1600);
  off["t_dtw"] = -1;
  auto fraction = token(" c", 1600, 1700);
  fraction["t_dtw"] = 165.7;
  expectWords(
      wordsFromWhisperTokens(json::array({dtw, off, fraction}), 2000),
      {whisperWord(1230, 1500, "a"), whisperWord(1500, 1600, "b"), whisperWord(1650, 1700, "c")});
}

TEST(WhisperOutput, ItemsBecomeSegmentsFromTokensOrText) {
  // Five items give three segments. The first prefers its tokens to its text, and its start moves
  // from 100 back to 50 to cover its first word. The second has only text, so its 300 ms are
  // shared out by word length: 100 for "a" and 200 for "bb". The blank item and the bare number 7
  // are dropped, and the item without offsets gets 0 to 0.
  const auto transcript = parseWhisperOutput(R"({
    "result": {"language": "en"},
    "transcription": [
      {"offsets": {"from": 100, "to": 900}, "text": " ignored",
       "tokens": [{"text": " hi", "offsets": {"from": 50, "to": 300}}]},
      {"offsets": {"from": 1000, "to": 1300}, "text": "  a bb  "},
      {"offsets": {"from": 2000}, "text": " "},
      {"text": "x"},
      7
    ]})");
  EXPECT_EQ(transcript.source, TranscriptSource::whisper);
  EXPECT_EQ(transcript.language, "en");
  ASSERT_EQ(transcript.segments.size(), 3u);
  EXPECT_EQ(transcript.segments[0], (TranscriptSegment{50, 900, {whisperWord(50, 300, "hi")}}));
  EXPECT_EQ(transcript.segments[1],
            (TranscriptSegment{
                1000, 1300, {whisperWord(1000, 1100, "a"), whisperWord(1100, 1300, "bb")}}));
  EXPECT_EQ(transcript.segments[2], (TranscriptSegment{0, 0, {whisperWord(0, 0, "x")}}));

  // An empty list, or no "transcription" key at all, is a valid result without segments. A missing
  // language stays unset.
  const auto empty = parseWhisperOutput(R"({"transcription": []})");
  EXPECT_TRUE(empty.segments.empty());
  EXPECT_EQ(empty.language, std::nullopt);
  EXPECT_TRUE(parseWhisperOutput("{}").segments.empty());
}

TEST(WhisperOutput, RefusesWhatIsNotItsShape) {
  // Details are absent only where the text is valid JSON but its top level is not an object.
  // Broken JSON, a number too large for a double and a wrong type deeper down all carry details.
  const std::vector<std::pair<const char*, bool>> cases = {
      // text, whether details are expected
      {"", true},
      {"{\"transcription\": [", true},
      {R"({"transcription": [{"offsets": {"from": 1e400}}]})", true},
      {"[]", false},
      {"\"text\"", false},
      {R"({"transcription": {}})", true},
      {R"({"result": "en"})", true},
      {R"({"result": {"language": 1}})", true},
      {R"({"transcription": [{"offsets": {"from": "0"}}]})", true},
      {R"({"transcription": [{"offsets": 5}]})", true},
      {R"({"transcription": [{"tokens": {}}]})", true},
      {R"({"transcription": [{"text": 3}]})", true},
      {R"({"transcription": [{"tokens": [{"text": 3}]}]})", true},
      {R"({"transcription": [{"tokens": [{"text": " a", "p": "high"}]}]})", true},
      {R"({"transcription": [{"tokens": [{"text": " a", "t_dtw": true}]}]})", true},
  };
  for (const auto& [text, details] : cases) {
    SCOPED_TRACE(text);
    try {
      parseWhisperOutput(text);
      // Reached only if the parser accepted the text. This records a failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no failure";
    } catch (const ProcessFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().invalidWhisperOutput());
      EXPECT_EQ(failure.details().has_value(), details);
    }
  }
}

TEST(WhisperOutput, TakesRawBytesNonFiniteNumbersAndHugeTimes) {
  // The raw tab, nan, inf and the bytes ff and c3 are all outside strict JSON. Non-finite numbers
  // count as absent, so the first two tokens form one word at 0 to 0 without a confidence. The two
  // stray bytes become one replacement character each.
  const std::string text =
      "{\"transcription\": [{\"offsets\": {\"from\": 0, \"to\": 1e300}, \"tokens\": ["
      "{\"text\": \" a\tb\", \"p\": nan, \"t_dtw\": -nan, \"offsets\": {\"from\": 0, \"to\": inf}},"
      "{\"text\": \"\\\"\\\\\", \"p\": -inf},"
      "{\"text\": \" \xff\xc3\", \"p\": 4.8e-05, \"offsets\": {\"from\": 5, \"to\": 6}}]}]}";
  const auto transcript = parseWhisperOutput(text);
  ASSERT_EQ(transcript.segments.size(), 1u);
  expectWords(
      transcript.segments[0].words.toVector(),
      {whisperWord(0, 0, "a\tb\"\\"), whisperWord(5, 6, "\xEF\xBF\xBD\xEF\xBF\xBD", 4.8e-05)});
  // The item's end of 1e300 does not fit an int64_t, so it is limited to 1e15.
  EXPECT_EQ(transcript.segments[0].end, 1'000'000'000'000'000);
}

TEST(WhisperOutput, ReadsWhatTheProgramWritesInBothTokenForms) {
  // The confidence is the mean over three values of p, the last of them written with an exponent.
  const std::vector<TranscriptWord> halo = {whisperWord(0, 420, "Halo,", (0.9 + 0.7 + 4.8e-05) / 3),
                                            whisperWord(500, 900, "semua")};
  // Two characters of three UTF-8 bytes each.
  const std::string nihao = "\xE4\xBD\xA0\xE5\xA5\xBD";

  const auto merged =
      parseWhisperOutput(testing::readFile(testing::fixturePath("whisper/merged.json")));
  EXPECT_EQ(merged.language, "id");
  ASSERT_EQ(merged.segments.size(), 4u);
  expectWords(merged.segments[0].words.toVector(), halo);
  expectWords(merged.segments[1].words.toVector(), {whisperWord(1000, 1500, nihao + "ok", 0.75)});
  // The program ended a segment inside a character: its first two bytes end
  // one segment and its last byte starts the next. The character comes out
  // whole in the segment where it starts.
  const std::string wo = "\xE6\x88\x91";
  expectWords(merged.segments[2].words.toVector(), {whisperWord(1600, 1700, wo, 0.8)});
  expectWords(merged.segments[3].words.toVector(), {whisperWord(1750, 1900, "end", 0.8)});
  // The segment keeps its earlier start of 1700, although its first word begins at 1750.
  EXPECT_EQ(merged.segments[3].start, 1700);

  // The older form with DTW on: starts come from t_dtw (from / 10 + 3).
  const auto split =
      parseWhisperOutput(testing::readFile(testing::fixturePath("whisper/split_dtw.json")));
  ASSERT_EQ(split.segments.size(), 4u);
  // The segment still starts at 1000, while its first word moves to 1030: 1000 / 10 + 3 is 103
  // hundredths.
  EXPECT_EQ(split.segments[1].start, 1000);
  expectWords(split.segments[1].words.toVector(), {whisperWord(1030, 1500, nihao + "ok", 0.7)});
  expectWords(
      split.segments[0].words.toVector(),
      {whisperWord(30, 420, "Halo,", (0.9 + 0.7 + 4.8e-05) / 3), whisperWord(530, 900, "semua")});
}

// Bytes are joined across a segment boundary only where they complete the
// character that ends the first segment; everything else stays as it came.
TEST(WhisperOutput, JoinsACharacterSplitAcrossSegmentsOnlyWhenItCompletesIt) {
  const std::string replacement = "\xEF\xBF\xBD";
  // E4 announces three bytes, so after "a\xE4" the next segment gives up BD and A0 and keeps "b".
  // With only BD following, the character stays incomplete and each byte is replaced where it
  // stands. E0 80 cannot begin a character at all, so nothing is moved. The first literal is
  // broken before "b" because b is a hex digit and would extend the escape.
  const struct {
    const char* name;
    std::string first;
    std::string second;
    std::string expectedFirst;
    std::string expectedSecond;
  } cases[] = {
      {"3 bytes split 1+2", "a\xE4",
       "\xBD\xA0"
       "b",
       "a\xE4\xBD\xA0", "b"},
      {"4 bytes split 3+1", "\xF0\x9F\x98", "\x80 x", "\xF0\x9F\x98\x80", "x"},
      {"nothing missing", "ok", "\xBD z", "ok", replacement + " z"},
      {"too few bytes follow", "\xE4", "\xBD", replacement, replacement},
      {"not a character", "\xE0\x80", "\x80", replacement + replacement, replacement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put together by hand, since json::dump throws by default on invalid UTF-8.
    const std::string text =
        "{\"transcription\": [{\"offsets\": {\"from\": 0, \"to\": 10}, "
        "\"text\": \"" +
        c.first + "\"}, {\"offsets\": {\"from\": 10, \"to\": 20}, \"text\": \"" + c.second +
        "\"}]}";
    const auto transcript = parseWhisperOutput(text);
    std::vector<std::string> texts;
    for (const auto& segment : transcript.segments) texts.push_back(segment.text());
    std::vector<std::string> expected;
    for (const auto& e : {c.expectedFirst, c.expectedSecond}) {
      // An empty text would mean a dropped segment, so it adds no entry to the list.
      if (!e.empty()) expected.push_back(e);
    }
    EXPECT_EQ(texts, expected);
  }
}

}  // namespace
}  // namespace tandrel
