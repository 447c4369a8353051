/*
 * Trimming moves one edge of a caption line, while its words keep their place on the timeline and
 * are cut to what remains. The first test runs the pure calculation on a fixed line through a
 * table of requests; the second commits trims through the controller and expects the same result
 * as the calculation. Word times count from the line's start, so moving the start shifts every
 * word, and moving the end can only cut them.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "item_board.h"
#include "timeline/ops/caption_trim.h"

namespace tandrel {
namespace {

// Word spans of a line: (start, end) pairs.
using Spans = std::vector<std::pair<int64_t, int64_t>>;

Spans spansOf(const SharedList<CaptionWord>& words) {
  Spans spans;
  for (const CaptionWord& w : words) spans.emplace_back(w.start, w.end);
  return spans;
}

// 1000..2000 with words at 0..300, 300..700 and 700..1000.
CaptionLine sampleLine() {
  std::vector<CaptionWord> words(3);
  const std::pair<int64_t, int64_t> spans[] = {{0, 300}, {300, 700}, {700, 1000}};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i].text = std::string(1, char('a' + i));
    std::tie(words[i].start, words[i].end) = spans[i];
  }
  CaptionLine line;
  line.id = "l";
  line.start = 1000;
  line.end = 2000;
  line.words = words;
  // Both lists hold the same words, so one expected column serves for the original and the
  // translated text.
  line.translatedWords = words;
  return line;
}

TEST(TrimmedCaptionLine, MovesOneEdgeAndKeepsTheWordsInside) {
  struct Case {
    const char* name;
    bool atStart;
    // The requested timeline position of the moved edge, before any limit is applied.
    int64_t time;
    int64_t start, end;
    Spans words;
  };
  // A start requested at 2500 is held at 1900, which shifts words by -900: 700..1000 becomes
  // -200..100 and is cut to 0..100, while the earlier two collapse to 0..0. Words left outside are
  // kept with no length, so there are three in every case.
  const std::vector<Case> cases = {
      {"start later: words keep their times",
       true,
       1200,
       1200,
       2000,
       {{0, 100}, {100, 500}, {500, 800}}},
      {"start earlier", true, 800, 800, 2000, {{200, 500}, {500, 900}, {900, 1200}}},
      {"start past the end leaves 100 ms", true, 2500, 1900, 2000, {{0, 0}, {0, 0}, {0, 100}}},
      {"start before 0", true, -50, 0, 2000, {{1000, 1300}, {1300, 1700}, {1700, 2000}}},
      {"end earlier cuts the words", false, 1500, 1000, 1500, {{0, 300}, {300, 500}, {500, 500}}},
      {"end before the start leaves 100 ms",
       false,
       900,
       1000,
       1100,
       {{0, 100}, {100, 100}, {100, 100}}},
      {"end later", false, 2400, 1000, 2400, {{0, 300}, {300, 700}, {700, 1000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptionLine trimmed = trimmedCaptionLine(sampleLine(), c.atStart, c.time);
    EXPECT_EQ(std::make_pair(trimmed.start, trimmed.end), std::make_pair(c.start, c.end));
    EXPECT_EQ(spansOf(trimmed.words), c.words);
    EXPECT_EQ(spansOf(trimmed.translatedWords), c.words);
  }
}

TEST(TrimCaptionLine, CommitsOneStepPerGestureAndRefusesAMissingLine) {
  ReelComposition board = testing::itemBoard();
  board.captions.enabled = true;
  board.captions.lines = SharedList<CaptionLine>{sampleLine()};
  auto controller = testing::openBoard(board);
  EXPECT_TRUE(trimCaptionLine(*controller, "l", false, 1800, "trim-l"));
  EXPECT_TRUE(trimCaptionLine(*controller, "l", false, 1600, "trim-l"));
  EXPECT_FALSE(trimCaptionLine(*controller, "nope", true, 0, "trim-l"));
  EXPECT_EQ(controller->undoCount(), 1u);
  const CaptionTrack& captions = controller->composition().captions;
  // Going to 1800 and then 1600 equals one direct trim to 1600: the last word is 700..800 in
  // between and ends as 600..600 either way.
  EXPECT_EQ(captions.lines->front(), trimmedCaptionLine(sampleLine(), false, 1600));
  EXPECT_TRUE(captions.edited);
}

}  // namespace
}  // namespace tandrel
