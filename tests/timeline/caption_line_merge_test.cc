/*
 * Two operations run against a real timeline controller: merging a caption line into the one
 * before it, and giving one line's look to the whole track. Each test builds its lines, opens a
 * board holding just those, calls the operation by line id and reads the outcome back from the
 * composition. Undo counts show that a successful call makes one step. Word times count from the
 * start of their own line, so words that change lines get shifted times while staying put on the
 * timeline.
 */
#include "timeline/ops/caption_line_merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "captions/caption_track.h"
#include "edit_fixtures.h"
#include "item_board.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

using MergeSpans = std::vector<std::pair<int64_t, int64_t>>;

CaptionWord mergeWord(std::string text, int64_t start, int64_t end) {
  CaptionWord word;
  word.text = std::move(text);
  word.start = start;
  word.end = end;
  return word;
}

// Reduces the words to their line-relative times, so one expectation covers order, count and
// position together; text is not compared.
MergeSpans mergedSpans(const SharedList<CaptionWord>& words) {
  MergeSpans spans;
  for (const CaptionWord& w : words) spans.emplace_back(w.start, w.end);
  return spans;
}

// The track must have a list of lines, since the optional is dereferenced unchecked. Ids come out
// in stored order.
std::vector<std::string> mergeLineIds(const TimelineController& controller) {
  std::vector<std::string> ids;
  for (const auto& line : *controller.composition().captions.lines) ids.push_back(line.id);
  return ids;
}

// Replaces the lines of the shared board, so a test knows every id in play. An empty vector still
// sets a list, which is not the same as a track without lines.
std::unique_ptr<TimelineController> openMergeBoard(std::vector<CaptionLine> lines) {
  ReelComposition board = testing::itemBoard();
  board.captions.enabled = true;
  board.captions.lines = SharedList<CaptionLine>(std::move(lines));
  return testing::openBoard(board);
}

TEST(MergeCaptionLineWithNext, JoinsTheNextLineKeepingItsWordsWhereTheyWere) {
  auto first =
      testing::captionLineOf("a", 0, 1000, {mergeWord("one", 0, 400), mergeWord("two", 400, 900)});
  first.translatedWords = SharedList<CaptionWord>{mergeWord("uno", 0, 900)};
  auto second = testing::captionLineOf("b", 1200, 1500, {mergeWord("three", 0, 300)});
  second.translatedWords = SharedList<CaptionWord>{mergeWord("tres", 0, 300)};
  auto controller = openMergeBoard({first, second});

  ASSERT_TRUE(mergeCaptionLineWithNext(*controller, "a"));
  EXPECT_EQ(mergeLineIds(*controller), std::vector<std::string>{"a"});
  const auto merged = *captionLine(*controller, "a");
  EXPECT_EQ(merged.start, 0);
  EXPECT_EQ(merged.end, 1500);
  // "three" was at 0..300 in a line starting at 1200. Counted from the merged line's start at 0 it
  // becomes 1200..1500, so the silence between the two lines survives.
  EXPECT_EQ(mergedSpans(merged.words), (MergeSpans{{0, 400}, {400, 900}, {1200, 1500}}));
  EXPECT_EQ(mergedSpans(merged.translatedWords), (MergeSpans{{0, 900}, {1200, 1500}}));
  EXPECT_TRUE(controller->composition().captions.edited);
  EXPECT_EQ(controller->undoCount(), 1u);
  controller->undo();
  EXPECT_EQ(mergeLineIds(*controller), (std::vector<std::string>{"a", "b"}));
}

TEST(MergeCaptionLineWithNext, KeepsToTheLineLaneAndTheLaterEnd) {
  // "x" lies on an extra lane; the main lane's "m" lies between it and "y".
  auto x = testing::captionLineOf("x", 0, 3000, {mergeWord("x", 0, 500)});
  x.trackKey = "lane2";
  auto m = testing::captionLineOf("m", 1000, 1500, {mergeWord("m", 0, 500)});
  auto y = testing::captionLineOf("y", 2000, 2500, {mergeWord("y", 0, 500)});
  y.trackKey = "lane2";
  auto controller = openMergeBoard({x, m, y});

  ASSERT_TRUE(mergeCaptionLineWithNext(*controller, "x"));
  EXPECT_EQ(mergeLineIds(*controller), (std::vector<std::string>{"x", "m"}));
  const auto merged = *captionLine(*controller, "x");
  EXPECT_EQ(merged.end, 3000) << "the later end is kept";
  // The word of "y" moves by 2000, the distance between the two line starts. "m" starts earlier
  // than "y" but is passed over because of its lane.
  EXPECT_EQ(mergedSpans(merged.words), (MergeSpans{{0, 500}, {2000, 2500}}));

  // The last line of a lane, and an unknown line, merge with nothing.
  const auto steps = controller->undoCount();
  EXPECT_FALSE(mergeCaptionLineWithNext(*controller, "x"));
  EXPECT_FALSE(mergeCaptionLineWithNext(*controller, "m"));
  EXPECT_FALSE(mergeCaptionLineWithNext(*controller, "nope"));
  EXPECT_EQ(controller->undoCount(), steps);
}

TEST(ApplyLineLookToTrack, TakesOnlyTheFieldsTheLineSetsAndClearsEveryLinesLook) {
  CaptionStyle pink;
  pink.color = 0xFFFF00FF;
  auto a = testing::captionLineOf("a", 0, 1000);
  // Line "a" sets y alone and "b" sets the three other fields, so each call shows both what is
  // taken over and what is left as it was.
  a.y = 0.3;
  auto b = testing::captionLineOf("b", 1000, 2000);
  b.style = pink;
  b.x = 0.2;
  b.animation = TextAnimation::pop;
  auto controller = openMergeBoard({a, b});
  // A copy, because the composition it is compared with changes below.
  const CaptionTrack before = controller->composition().captions;

  ASSERT_TRUE(applyLineLookToTrack(*controller, "a"));
  const CaptionTrack& track = controller->composition().captions;
  EXPECT_EQ(track.y, 0.3);
  EXPECT_EQ(track.style, before.style);
  EXPECT_EQ(track.x, before.x);
  EXPECT_EQ(track.lineAnimation, before.lineAnimation);
  EXPECT_EQ(track.edited, before.edited);
  for (const auto& line : *track.lines) {
    EXPECT_FALSE(line.style || line.y || line.x || line.animation) << line.id;
  }
  EXPECT_EQ(controller->undoCount(), 1u);

  // The first call also cleared the look of "b"; without this undo, "b" would have nothing left to
  // give the track.
  controller->undo();
  ASSERT_TRUE(applyLineLookToTrack(*controller, "b"));
  const CaptionTrack& second = controller->composition().captions;
  EXPECT_EQ(second.style, pink);
  EXPECT_EQ(second.x, 0.2);
  EXPECT_EQ(second.lineAnimation, TextAnimation::pop);
  EXPECT_EQ(second.y, before.y);

  EXPECT_FALSE(applyLineLookToTrack(*controller, "nope"));
  auto empty = openMergeBoard({});
  EXPECT_FALSE(applyLineLookToTrack(*empty, "a"));
}

}  // namespace
}  // namespace tandrel
