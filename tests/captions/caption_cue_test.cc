/*
 * Checks when caption cues are shown and how they are written as SRT. A cue's times come from its
 * words unless it has its own, and its display end can be moved to meet the next cue. The lookup
 * of active cues and the SRT writer both follow that display end, so a change to the bridging rule
 * shows up in all three.
 */
#include <gtest/gtest.h>

#include <vector>

#include "captions/caption_cue.h"
#include "captions/srt_writer.h"

namespace tandrel {
namespace {

// Builds a cue with words named w1, w2 and so on. Setting lineId is what makes it a stored line,
// which is never bridged.
CaptionCue cueOf(std::vector<std::pair<int64_t, int64_t>> spans, bool stored = false) {
  CaptionCue cue;
  int n = 0;
  for (auto [s, e] : spans) cue.words.push_back({s, e, "w" + std::to_string(++n)});
  if (stored) cue.lineId = "cap";
  return cue;
}

TEST(CaptionCue, DisplayEndBridgesShortGapsOfDerivedCuesOnly) {
  struct Case {
    int64_t nextStart;
    bool stored;
    int64_t displayEnd;
  };
  // The cue ends at 2000. A gap has to be under 300 ms to be closed: a next start of 2299 is met,
  // 2300 is not.
  const Case cases[] = {
      {2250, false, 2250},                       // 250 ms gap: stays until the next cue
      {2299, false, 2299}, {2300, false, 2000},  // 300 ms: ends on its own
      {1500, false, 1500},                       // overlap: ends where the next starts
      {2100, true, 2000},                        // a stored line keeps its end
  };
  for (const Case& c : cases) {
    const CaptionCue cue = cueOf({{1000, 2000}}, c.stored);
    const CaptionCue next = cueOf({{c.nextStart, c.nextStart + 500}});
    EXPECT_EQ(cueDisplayEnd(cue, &next), c.displayEnd) << c.nextStart;
  }
  EXPECT_EQ(cueDisplayEnd(cueOf({{1000, 2000}}), nullptr), 2000);
  CaptionCue own = cueOf({{1000, 2000}});
  // Times set on the cue itself win over the 1000 to 2000 span of its words.
  own.start = 900;
  own.end = 2400;
  EXPECT_EQ(cueStart(own), 900);
  EXPECT_EQ(cueEnd(own), 2400);
}

TEST(CaptionCue, ActiveIndicesInOrderIncludingBridgedGaps) {
  const std::vector<CaptionCue> cues{cueOf({{0, 1000}}), cueOf({{500, 1500}}),
                                     cueOf({{1700, 2500}}), cueOf({{4000, 5000}})};
  const auto at = [&](int64_t t) {
    std::vector<std::size_t> found;
    for (std::size_t i : activeCueIndices(cues, t)) found.push_back(i);
    return found;
  };
  // The first cue is bridged to the second's start (overlap), the second
  // to the third's (200 ms gap).
  EXPECT_EQ(at(200), (std::vector<std::size_t>{0}));
  // The first cue's words run to 1000, but its display was cut at 500, so only the second is
  // found. Ends are exclusive, as 4999 and 5000 show below.
  EXPECT_EQ(at(600), (std::vector<std::size_t>{1}));
  EXPECT_EQ(at(1600), (std::vector<std::size_t>{1}));
  EXPECT_EQ(at(3000), (std::vector<std::size_t>{}));
  EXPECT_EQ(at(4999), (std::vector<std::size_t>{3}));
  EXPECT_EQ(at(5000), (std::vector<std::size_t>{}));
}

TEST(SrtWriter, TimestampsAndBlocks) {
  EXPECT_EQ(srtTimestamp(3723004), "01:02:03,004");
  EXPECT_EQ(formatSrtTimestamp(0, "."), "00:00:00.000");
  // Hours simply grow to three digits.
  EXPECT_EQ(srtTimestamp(360000000), "100:00:00,000");

  std::vector<CaptionCue> cues{cueOf({{1000, 1400}, {1400, 2000}}), cueOf({{2250, 3000}})};
  cues[0].words[0].text = "Hello";
  cues[0].words[1].text = "{world}";
  // Braces pass through unchanged, unlike in ASS text.
  EXPECT_EQ(writeSrt(cues),
            "1\n00:00:01,000 --> 00:00:02,250\nHello {world}\n\n"
            "2\n00:00:02,250 --> 00:00:03,000\nw1\n\n");
  cues[1] = cueOf({{2300, 3000}});
  // 38 characters cover the number line (2), the time line (30) and "Hello " (6).
  EXPECT_EQ(writeSrt(cues).substr(0, 38), "1\n00:00:01,000 --> 00:00:02,000\nHello ");
  // The 100 ms gap would be bridged for a derived cue; the lineId stops that.
  cues[0].lineId = "cap1";
  cues[1] = cueOf({{2100, 3000}});
  EXPECT_EQ(writeSrt(cues).substr(2, 29), "00:00:01,000 --> 00:00:02,000");
  EXPECT_EQ(writeSrt({}), "");
}

TEST(SrtWriter, PrimaryTrackCuesKeepsTheMainLaneInOrder) {
  std::vector<CaptionCue> cues{cueOf({{0, 100}}), cueOf({{100, 200}}), cueOf({{200, 300}})};
  cues[1].trackKey = "cap-2";
  const auto primary = primaryTrackCues(cues);
  ASSERT_EQ(primary.size(), 2u);
  EXPECT_EQ(primary[0].words[0].start, 0);
  EXPECT_EQ(primary[1].words[0].start, 200);
}

}  // namespace
}  // namespace tandrel
