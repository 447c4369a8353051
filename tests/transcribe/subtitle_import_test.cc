/*
 * Passes subtitle text straight to parseSubtitleFile and checks which cues survive, with what
 * times and what cleaned text. The file name's extension or a WEBVTT header selects the WebVTT
 * rules, which drop very short plain cues, remove lines repeated from the cue before and read
 * inline word times. Text that leaves no usable cue is refused with a ValidationFailure.
 */
#include "transcribe/subtitle_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Cue {
  int64_t start;
  int64_t end;
  std::string text;
  bool operator==(const Cue&) const = default;
  // GoogleTest finds this by argument-dependent lookup and prints cues readably when a comparison
  // fails.
  friend void PrintTo(const Cue& cue, std::ostream* out) {
    *out << cue.start << "-" << cue.end << " \"" << cue.text << "\"";
  }
};

std::vector<Cue> cuesOf(const Transcript& transcript) {
  std::vector<Cue> cues;
  for (const auto& segment : transcript.segments) {
    cues.push_back({segment.start, segment.end, segment.text()});
  }
  return cues;
}

struct FileCase {
  const char* name;
  const char* fileName;
  std::string text;
  std::vector<Cue> cues;
};

// The 20 ms cue tells the formats apart: read as SRT the text gives two cues, read as WebVTT it
// gives one.
const std::string kShortThenLong =
    "00:00:01.000 --> 00:00:01.020\nblink\n\n00:00:02.000 --> 00:00:03.000\nstays\n";

// Tags are removed before entities are decoded. In the other order "&lt;b&gt;" would turn into a
// tag and vanish, whereas the expected text keeps "<b>" as written.
TEST(ParseSubtitleFile, ReadsSrtAndWebVttAsTheirRulesSay) {
  // In the rolling case the 10 ms cue at 2000 is dropped together with "flash". The next cue
  // repeats "Hello there", so just "general Kenobi" is left for 2000 to 3000, and the last cue
  // adds nothing new and gives no segment.
  const FileCase cases[] = {
      {"SRT keeps a 20 ms cue",
       "a.srt",
       kShortThenLong,
       {{1000, 1020, "blink"}, {2000, 3000, "stays"}}},
      {"upper-case .VTT is WebVTT: no 20 ms plain cue",
       "a.VTT",
       kShortThenLong,
       {{2000, 3000, "stays"}}},
      {"WEBVTT after blank lines in a .srt",
       "a.srt",
       "\n \n\tWEBVTT\n\n" + kShortThenLong,
       {{2000, 3000, "stays"}}},
      {"byte-order mark before the header",
       "a.srt",
       "\xEF\xBB\xBFWEBVTT\n\n" + kShortThenLong,
       {{2000, 3000, "stays"}}},
      {"number line without blank line",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nHello\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n",
       {{1000, 2000, "Hello"}, {3000, 4000, "World"}}},
      {"tags removed, entities decoded, an encoded tag stays",
       "a.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n<i>Tom &amp; Jerry</i>\n&lt;b&gt;bold&lt;/b&gt;&nbsp;x\n",
       {{1000, 2000, "Tom & Jerry <b>bold</b> x"}}},
      {"fractions 5, 05 and 500; hours with a dot",
       "a.srt",
       "00:00:01,5 --> 00:00:02,05\na\n\n01:00:00.500 --> 01:00:01,500\nb\n",
       {{1500, 2050, "a"}, {3600500, 3601500, "b"}}},
      {"cues that do not end after they start and empty texts are skipped",
       "a.srt",
       "00:00:02,000 --> 00:00:02,000\nsame\n\n00:00:03,000 --> 00:00:04,000\n<i></i>\n\n"
       "00:00:05,000 --> 00:00:06,000\nkept\n",
       {{5000, 6000, "kept"}}},
      {"rolling lines keep only what is new",
       "a.vtt",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello there\n\n"
       "00:00:02.000 --> 00:00:02.010\nHello there\nflash\n\n"
       "00:00:02.000 --> 00:00:03.000\nHello there\ngeneral Kenobi\n\n"
       "00:00:03.000 --> 00:00:04.000\ngeneral Kenobi\n",
       {{1000, 2000, "Hello there"}, {2000, 3000, "general Kenobi"}}},
      {"word-timed lines start at their first word; untimed lines are ignored",
       "a.vtt",
       "WEBVTT\n\n00:00:00.500 --> 00:00:02.000 align:start\nplain repeat\n"
       "<00:00:01.000><c>Hi</c><00:00:01.500><c> you</c>\n",
       {{1000, 2000, "Hi you"}}},
      {"text before the first inline time belongs to the cue's start",
       "a.vtt",
       "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nSo<00:00:01.000> then\n",
       {{500, 2000, "So then"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With inline times the first word sets the start: the cue at 500 whose first timed word is at
    // 1000 begins at 1000. Where "So" stands before the first inline time, the cue's own start of
    // 500 is kept.
    EXPECT_THAT(cuesOf(parseSubtitleFile(c.text, c.fileName)), ElementsAreArray(c.cues));
  }
}

// A word ends where the next one starts, so "Hi" runs from 1000 to 1500, and the last word ends
// with the cue at 2000. The space before "you" is not part of the word.
TEST(ParseSubtitleFile, GivesWordTimedWordsTheirOwnTimes) {
  const auto transcript = parseSubtitleFile(
      "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\n<00:00:01.000><c>Hi</c><00:00:01.500><c> you</c>\n",
      "auto.en.vtt", TranscriptSource::sourceSubtitle, "en");
  EXPECT_EQ(transcript.source, TranscriptSource::sourceSubtitle);
  EXPECT_EQ(transcript.language, "en");
  ASSERT_EQ(transcript.segments.size(), 1u);
  EXPECT_THAT(transcript.segments[0].words,
              ElementsAre(TranscriptWord{1000, 1500, "Hi", std::nullopt},
                          TranscriptWord{1500, 2000, "you", std::nullopt}));
}

// The texts run out of cues for different reasons: no timing line in the first two, a single 20 ms
// cue under WebVTT rules, and a cue whose text is empty once its tags are gone.
TEST(ParseSubtitleFile, RefusesAFileWithoutUsableCues) {
  const std::string files[] = {"", "just some text\n",
                               "WEBVTT\n\n00:00:01.000 --> 00:00:01.020\nblink\n",
                               "00:00:01,000 --> 00:00:02,000\n<b></b>\n"};
  for (const auto& text : files) {
    try {
      parseSubtitleFile(text, text.starts_with("WEBVTT") ? "a.vtt" : "a.srt");
      // Reached just when the parser did not throw; an exception of another type escapes the
      // handler and fails the test too.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ValidationFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().subtitleFileUnreadable());
    }
  }
}

// The first line is full of timings that break off at "-->x", and the second has 100000 digits
// without the colon a start time needs. Neither may match, and the ordinary cue after them must
// still be found with its whole text.
TEST(ParseSubtitleFile, ReadsHugeLinesWithoutTrouble) {
  std::string longText(100000, 'a');
  std::string timingJunk;
  while (timingJunk.size() < 100000) timingJunk += "00:00:01,000 -->x 1";
  const std::string digitsThenArrow = std::string(100000, '7') + ",5 --> 00:00:02,000";
  const auto transcript = parseSubtitleFile(
      timingJunk + "\n" + digitsThenArrow + "\n\n00:00:01,000 --> 00:00:02,000\n" + longText + "\n",
      "a.srt");
  ASSERT_EQ(transcript.segments.size(), 1u);
  EXPECT_EQ(transcript.segments[0].text(), longText);
}

}  // namespace
}  // namespace tandrel
