/*
 * Checks how subtitle text is cut into cues, from single lines up to whole texts. findCueTiming
 * finds the timing in a line and parseCueTime turns its groups into milliseconds; isCueBreak
 * decides whether a line ends the cue before it. parseSrt returns a reader that hands out one
 * block per next() until it is empty. The timing scanner is also compared with PCRE2 running the
 * equivalent pattern.
 */
#include "transcribe/subtitle_blocks.h"

// Has to come before pcre2.h, which uses it to map generic names such as pcre2_match to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pcre2.h>

#include <random>

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drains the reader, so skipped cues leave no trace in the result.
std::vector<SubtitleBlock> allBlocks(std::string_view text) {
  std::vector<SubtitleBlock> blocks;
  auto reader = parseSrt(text);
  while (auto block = reader.next()) blocks.push_back(std::move(*block));
  return blocks;
}

struct TimingCase {
  const char* line;
  int64_t start;  // -1: no match
  int64_t end;
};

// A fraction is padded on the right: "5" is 500 ms and "05" is 50 ms. The match may start anywhere
// in the line, and hours have at most two digits, so "123:45:06,7" is read from its second digit
// as 23:45:06.700. A four-digit fraction fails because the arrow must follow after at most three
// digits and optional white space.
TEST(CueTiming, ReadsStartAndEndWithOptionalHoursAndPaddedFractions) {
  const TimingCase cases[] = {
      {"00:00:01,000 --> 00:00:02,500", 1000, 2500},
      {"00:01.5 --> 00:02.250", 1500, 2250},
      {"00:01,05 --> 00:01,500", 1050, 1500},
      {"01:02:03.004 --> 01:02:03,004", 3723004, 3723004},
      {"0:00:01.000-->0:00:02.000 align:start position:0%", 1000, 2000},
      {"cue 12:00:00,000   -->\t12:00:01,000 trailing", 43200000, 43201000},
      {"123:45:06,7 --> 00:00:07,0", (23 * 3600 + 45 * 60 + 6) * 1000 + 700, 7000},
      {"00:00:01,1234 --> 00:00:02,000", -1, 0},
      {"00:00:01 --> 00:00:02", -1, 0},
      {"Hello --> there", -1, 0},
      {"1:2:3,4 --> 5:6:7,8", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto match = findCueTiming(c.line);
    if (c.start < 0) {
      EXPECT_FALSE(match);
      continue;
    }
    ASSERT_TRUE(match);
    // Group 0 is the whole match, groups 1 to 4 hold the start time and 5 to 8 the end time;
    // parseCueTime is given the first group of its four.
    EXPECT_EQ(parseCueTime(*match, 1), c.start);
    EXPECT_EQ(parseCueTime(*match, 5), c.end);
  }
}

// The scanner against PCRE2 running the pattern itself, on random lines made
// of the pattern's own characters: same leftmost match, same groups.
TEST(CueTiming, FindsWhatTheRegularExpressionFinds) {
  const char* pattern =
      R"((\d{1,2}:)?(\d{1,2}):(\d{2})[.,](\d{1,3})\s*-->\s*(\d{1,2}:)?(\d{1,2}):(\d{2})[.,](\d{1,3}))";
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0,
                                   &errorCode, &errorOffset, nullptr);
  ASSERT_NE(code, nullptr);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  // The fixed seed makes a failing line come up again on the next run.
  std::mt19937 random(24);
  const std::string alphabet = "0123456789::..,,-->>  \tx";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(10, 40);
  const std::string seeds[] = {"1:23:45,678 --> 9:01.2", "00:01.5-->00:02.250"};
  int matched = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string line;
    const int n = length(random);
    for (int i = 0; i < n; ++i) line += alphabet[pick(random)];
    // Purely random lines seldom hold a full timing, so every third one gets a valid one inserted
    // a third of the way in. The random characters around it can still shift or extend the match.
    // Multiples of three alternate between even and odd, so both seeds are used.
    if (round % 3 == 0) line.insert(std::min<std::size_t>(line.size(), n / 3), seeds[round % 2]);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0,
                               data, nullptr);
    const auto mine = findCueTiming(line);
    // A positive rc is one more than the highest group that was set; a negative one means no match
    // or an error.
    ASSERT_EQ(mine.has_value(), rc > 0) << line;
    if (rc <= 0) continue;
    ++matched;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    for (std::size_t g = 0; g < 9; ++g) {
      const auto& group = mine->groups[g];
      // The optional hour groups can be unset inside a successful match, which the scanner has to
      // show as an empty group and not as empty text.
      if (g < std::size_t(rc) && ovector[2 * g] != PCRE2_UNSET) {
        ASSERT_TRUE(group) << line << " group " << g;
        // Comparing offsets and not just text catches a group that has the right characters at the
        // wrong place in the line.
        EXPECT_EQ(std::size_t(group->data() - line.data()), ovector[2 * g]) << line << " " << g;
        EXPECT_EQ(group->size(), ovector[2 * g + 1] - ovector[2 * g]) << line << " " << g;
      } else {
        EXPECT_FALSE(group) << line << " group " << g;
      }
    }
  }
  // Guards against a run in which both sides agree merely because hardly any line matched.
  EXPECT_GT(matched, 1000);
  pcre2_match_data_free(data);
  pcre2_code_free(code);
}

struct BreakCase {
  std::vector<std::string_view> lines;
  std::size_t index;
  bool isBreak;
};

// An empty line or a timing line ends a cue by itself. A line of white space needs a look ahead,
// and a number after it counts as the next cue's number just when a timing line follows.
TEST(CueBreak, FollowsTheLineAndWhatComesAfterIt) {
  const std::string_view timing = "00:00:03,000 --> 00:00:04,000";
  const BreakCase cases[] = {
      {{"text", ""}, 1, true},         {{"text", timing}, 1, true},
      {{"text", "more"}, 1, false},    {{"text", "  "}, 1, true},  // blank at the end
      {{"  ", ""}, 0, true},                                       // blank before an empty line
      {{"  ", " \t"}, 0, true},                                    // blank before a blank line
      {{"  ", timing}, 0, true},                                   // blank before a timing line
      {{"  ", "2", timing}, 0, true},                              // blank before the next number
      {{"  ", "2", "more"}, 0, false},                             // a number that is text
      {{"  ", "2"}, 0, false},                                     // nothing after the number
      {{"  ", "more"}, 0, false},                                  // blank inside the text
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
    EXPECT_EQ(isCueBreak(lines, c.index), c.isBreak) << ::testing::PrintToString(c.lines);
  }
}

// The "2" stands directly above a timing line, so it belongs to the next cue and must not become a
// second line of "Hello".
TEST(ParseSrt, CutsBlocksWithoutBlankLinesAndDropsTheNextNumber) {
  EXPECT_THAT(
      allBlocks("1\n00:00:01,000 --> 00:00:02,000\nHello\n2\n"
                "00:00:03,000 --> 00:00:04,000\nWorld"),
      ElementsAre(SubtitleBlock{1000, 2000, {"Hello"}}, SubtitleBlock{3000, 4000, {"World"}}));
}

TEST(ParseSrt, ReadsCrLfAndLoneCrLikeLineFeeds) {
  const std::string lf =
      "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\nTwo\n\n00:03.000 --> 00:04.000\n3\n";
  // A CR LF pair must count as one line end. Read as two, it would put an empty line after "One"
  // and end the cue before "Two".
  std::string crlf, cr;
  for (char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  const auto blocks = allBlocks(lf);
  EXPECT_THAT(blocks, ElementsAre(SubtitleBlock{1000, 2000, {"One", "Two"}},
                                  SubtitleBlock{3000, 4000, {"3"}}));
  EXPECT_EQ(allBlocks(crlf), blocks);
  EXPECT_EQ(allBlocks(cr), blocks);
}

TEST(ParseSrt, KeepsABlankLineInsideABlockAndEndsAtAnEmptyOne) {
  // "after" follows an empty line and has no timing of its own, so it is in no block.
  EXPECT_THAT(allBlocks("00:00:01,000 --> 00:00:02,000\nfirst\n   \nsecond\n\nafter"),
              ElementsAre(SubtitleBlock{1000, 2000, {"first", "   ", "second"}}));
}

TEST(ParseSrt, SkipsBlocksThatDoNotEndAfterTheyStart) {
  EXPECT_THAT(allBlocks("00:00:02,000 --> 00:00:02,000\nsame\n\n"
                        "00:00:03,000 --> 00:00:01,000\nbackwards\n\n"
                        "00:00:04,000 --> 00:00:05,000\nkept\n"),
              ElementsAre(SubtitleBlock{4000, 5000, {"kept"}}));
  EXPECT_THAT(allBlocks("no timing here\n\nat all"), IsEmpty());
  EXPECT_THAT(allBlocks(""), IsEmpty());
}

TEST(ParseSrt, ReadsBlocksOnlyAsTheyAreAsked) {
  // The reader survives being moved between blocks (its lines view its own
  // copy of the text).
  auto reader = parseSrt("00:01.000 --> 00:02.000\na\n\n00:03.000 --> 00:04.000\nb\n");
  ASSERT_EQ(reader.next()->lines, std::vector<std::string>{"a"});
  // One block has been read already, so the move must carry the reading position along with the
  // text.
  auto moved = std::move(reader);
  ASSERT_EQ(moved.next()->lines, std::vector<std::string>{"b"});
  EXPECT_FALSE(moved.next());
}

}  // namespace
}  // namespace tandrel
