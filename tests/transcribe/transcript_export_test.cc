/*
 * Checks the text, SRT and WebVTT renderings of a transcript against exact strings. Two builders
 * turn bare word lists into segments and a transcript, and one table pairs each set of segments
 * with its three expected outputs, so a single case runs all three formats over the same input.
 * The comparisons are exact, so the trailing blank lines count too.
 */
#include "transcribe/transcript_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "transcribe/transcript.h"

namespace tandrel {
namespace {

Transcript transcriptOf(std::vector<TranscriptSegment> segments) {
  Transcript transcript;
  transcript.segments = SharedList<TranscriptSegment>(std::move(segments));
  return transcript;
}

// All words get the whole segment's times and one confidence, because the expected layouts show
// segment times only.
TranscriptSegment segment(int64_t start, int64_t end, std::vector<std::string> words) {
  std::vector<TranscriptWord> timed;
  for (auto& word : words) timed.push_back({start, end, std::move(word), 0.9});
  return {start, end, SharedList<TranscriptWord>(std::move(timed))};
}

struct ExportCase {
  const char* name;
  std::vector<TranscriptSegment> segments;
  const char* txt;
  const char* srt;
  const char* vtt;
};

TEST(TranscriptExport, WritesTheThreeLayouts) {
  // A transcript without segments still gives a newline as txt and the header as vtt, but nothing
  // at all as srt. Hours may grow past two digits: 363723004 ms is 101 h, 2 min, 3 s and 4 ms,
  // written 101:02:03,004.
  const ExportCase cases[] = {
      {"one segment",
       {segment(0, 1500, {"Hi", "there"})},
       "Hi there\n",
       "1\n00:00:00,000 --> 00:00:01,500\nHi there\n\n",
       "WEBVTT\n\n00:00:00.000 --> 00:00:01.500\nHi there\n\n"},
      {"no segments", {}, "\n", "", "WEBVTT\n\n"},
      {"a segment without words keeps its number and times",
       {segment(0, 1000, {"A"}), segment(1000, 2000, {}), segment(2000, 3000, {"B"})},
       "A\n\nB\n",
       "1\n00:00:00,000 --> 00:00:01,000\nA\n\n2\n00:00:01,000 --> 00:00:02,000\n\n\n"
       "3\n00:00:02,000 --> 00:00:03,000\nB\n\n",
       "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nA\n\n00:00:01.000 --> 00:00:02.000\n\n\n"
       "00:00:02.000 --> 00:00:03.000\nB\n\n"},
      {"100 hours and more, case and punctuation as stored",
       {segment(360000000, 363723004, {"Well,", "OK...", "<b>&amp;</b>"})},
       "Well, OK... <b>&amp;</b>\n",
       "1\n100:00:00,000 --> 101:02:03,004\nWell, OK... <b>&amp;</b>\n\n",
       "WEBVTT\n\n100:00:00.000 --> 101:02:03.004\nWell, OK... <b>&amp;</b>\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto transcript = transcriptOf(c.segments);
    EXPECT_EQ(transcriptExportText(transcript, TranscriptFormat::txt), c.txt);
    EXPECT_EQ(transcriptExportText(transcript, TranscriptFormat::srt), c.srt);
    EXPECT_EQ(transcriptExportText(transcript, TranscriptFormat::vtt), c.vtt);
  }
}

}  // namespace
}  // namespace tandrel
