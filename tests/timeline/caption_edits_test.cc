/*
 * Runs edits on single caption lines through an editor and checks the result together with its
 * undo steps. Most tests start from one shared set of unsynced captions and text tracks, which a
 * callback may adjust before the editor opens, so the undo count begins at 0. Each test then calls
 * an operation, reads the line, text or layout back, and checks that a refused call changed
 * nothing. The synced case builds its own composition, because there a move is stored in the
 * line's offsets and not in its times.
 */
#include <gtest/gtest.h>

#include "edit_fixtures.h"
#include "timeline/ops/caption_edits.h"
#include "timeline/ops/caption_lines.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using namespace testing;

// A word reduced to its text and its times relative to the line, with equality so that whole lists
// can be compared at once.
struct W {
  std::string text;
  int64_t start, end;
  bool operator==(const W&) const = default;
};

SharedList<CaptionWord> wordsOf(std::vector<W> words) {
  std::vector<CaptionWord> out;
  for (auto& w : words) {
    CaptionWord word;
    word.text = w.text;
    word.start = w.start;
    word.end = w.end;
    out.push_back(std::move(word));
  }
  return out;
}

// Drops the source times and other fields, so a failed comparison concerns text and timing alone.
std::vector<W> plain(const SharedList<CaptionWord>& words) {
  std::vector<W> out;
  for (const auto& w : words) out.push_back({w.text, w.start, w.end});
  return out;
}

// Free-timed captions: "one" 1000..4000 with three words, "solo" 5000..8000
// with one word. Text tracks "tx" (a text at 0..1000) and locked "lk".
std::unique_ptr<TimelineController> openCaptions(
    const std::function<void(ReelComposition&)>& adjust = {}) {
  ReelComposition c;
  c.tracks = std::vector<Track>{trackOf("vid", TrackKind::video), trackOf("tx", TrackKind::text),
                                trackOf("lk", TrackKind::text, true)};
  c.texts = std::vector<TextOverlay>{textOn("tx", "busy", 0, 1000)};
  c.captions.enabled = true;
  CaptionLine one = captionLineOf("one", 1000, 4000,
                                  wordsOf({{"a", 0, 500}, {"b", 600, 1500}, {"c", 1600, 3000}}));
  // Set so that the split test can tell whether the second half wrongly inherits the offset.
  one.startOffset = 40;
  c.captions.lines =
      SharedList<CaptionLine>{one, captionLineOf("solo", 5000, 8000, wordsOf({{"w", 0, 3000}}))};
  // Runs after the defaults are in place and before the editor opens, so an adjustment can
  // override them and does not count as an undo step.
  if (adjust) adjust(c);
  return openEditor({seg("s", 0, 9000)}, c);
}

TEST(CaptionEdits, SplittingALine) {
  struct Case {
    const char* name;
    std::string line;
    int64_t time;
    bool done;
    std::vector<W> first, second;
  } cases[] = {
      {"100 ms after the start",
       "one",
       1100,
       true,
       {{"a", 0, 100}},
       {{"b", 500, 1400}, {"c", 1500, 2900}}},
      {"99 ms after the start", "one", 1099, false, {}, {}},
      {"99 ms before the end", "one", 3901, false, {}, {}},
      {"between words", "one", 1600, true, {{"a", 0, 500}}, {{"b", 0, 900}, {"c", 1000, 2400}}},
      {"inside the only word", "solo", 7000, true, {{"w", 0, 2000}}, {{"w", 0, 1000}}},
      {"no such line", "none", 2000, false, {}, {}},
  };
  // Both halves must last at least 100 ms: on a line at 1000 .. 4000, 1100 is accepted while 1099
  // and 3901 are refused. Word times in the second half count from the cut, so after a split at
  // 1100 the word at 600 .. 1500 becomes 500 .. 1400.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto editor = openCaptions();
    EXPECT_EQ(splitCaptionLineAt(*editor, k.line, k.time, "new"), k.done);
    EXPECT_EQ(editor->undoCount(), k.done ? 1u : 0u);
    if (!k.done) continue;
    const auto first = captionLine(*editor, k.line);
    const auto second = captionLine(*editor, "new");
    ASSERT_TRUE(first && second);
    // A word that the cut runs through stays in the first half, shortened. The line with a single
    // word has that word in both halves, as the second would otherwise have none.
    EXPECT_EQ(plain(first->words), k.first);
    EXPECT_EQ(plain(second->words), k.second);
    // The halves meet at the cut, the second keeps the old end, and its start offset is 0 even
    // though the first line has 40.
    EXPECT_EQ(
        std::tuple(first->end, second->start, second->end, second->startOffset),
        std::tuple(k.time, k.time, k.line == "one" ? int64_t(4000) : int64_t(8000), int64_t(0)));
    EXPECT_TRUE(editor->composition().captions.edited);
  }
}

TEST(CaptionEdits, LineToTextPlacesItOrRefuses) {
  // trackIndex refers to the list after the edit. It starts as vid, tx, lk, so a new track at the
  // end has index 3, and one placed after vid has index 1.
  struct Case {
    const char* name;
    std::optional<std::string> track;
    bool done;
    int trackIndex;  // of the text's track in the track list
  } cases[] = {
      {"a free aimed text track", "tx", true, 1},
      {"a locked aimed track refuses", "lk", false, 0},
      {"no track: a new one at the end", std::nullopt, true, 3},
      {"aimed at the main track: a new one first", "__main__", true, 0},
      {"aimed at a video track: a new one after it", "vid", true, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto editor = openCaptions();
    // Kept for two checks: a refusal must leave the state equal to it, and one undo must bring it
    // back.
    const auto before = editor->currentSnapshot();
    const auto text = captionLineToText(*editor, "one", "k", k.track);
    EXPECT_EQ(text.has_value(), k.done);
    if (!k.done) {
      EXPECT_EQ(editor->current(), *before);
      continue;
    }
    EXPECT_EQ(editor->primarySelection(), text);
    // The new text is the last one in the list. It fits on "tx" because the text there ends at
    // 1000, exactly where the line starts; touching is not overlapping.
    const TextOverlay& overlay = editor->composition().texts.back();
    EXPECT_EQ(std::tuple(overlay.id, overlay.text, overlay.start, overlay.end),
              std::tuple(*text->id, std::string("a b c"), int64_t(1000), int64_t(4000)));
    EXPECT_EQ(overlay.trackId, editor->composition().tracks[k.trackIndex].id);
    EXPECT_EQ(editor->composition().tracks[k.trackIndex].kind, TrackKind::text);
    // The line has moved, not been copied. Its removal and the new text belong to the same undo
    // step, as the single undo below shows.
    EXPECT_FALSE(captionLine(*editor, "one"));
    editor->undo();
    EXPECT_EQ(editor->current(), *before);
  }

  // A span another text occupies refuses; the line's own look and the
  // translation in replace mode come along.
  auto editor = openCaptions([](ReelComposition& c) {
    auto lines = c.captions.lines->toVector();
    lines[0].start = 500;
    lines[1].y = 0.3;
    lines[1].translatedWords = wordsOf({{"mot", 0, 100}});
    c.captions.lines = SharedList<CaptionLine>(lines);
    c.captions.translation.emplace();
    c.captions.translation->mode = CaptionTranslationMode::replace;
  });
  // With its start moved to 500 the line overlaps the text at 0 .. 1000, so "tx" has no room for
  // it.
  EXPECT_FALSE(captionLineToText(*editor, "one", std::nullopt, "tx"));
  ASSERT_TRUE(captionLineToText(*editor, "solo", std::nullopt, "tx"));
  const TextOverlay& overlay = editor->composition().texts.back();
  // The text shows the translated word because the mode is replace. y is the line's own 0.3, while
  // x, which the line does not set, comes out as 0.5.
  EXPECT_EQ(std::tuple(overlay.text, overlay.y, overlay.x),
            std::tuple(std::string("mot"), 0.3, 0.5));
}

TEST(CaptionEdits, UpdatingALinesOwnLook) {
  auto controller = openCaptions([](ReelComposition& c) {
    auto lines = c.captions.lines->toVector();
    lines[0].animation = TextAnimation::fade;
    c.captions.lines = lines;
  });
  CaptionStyle big;
  big.size = 120;
  // Fields left out of the change stay as they are, such as x. The animation is given as an
  // explicit empty value, which differs from leaving it out and clears the one set above.
  EXPECT_TRUE(updateCaptionLine(
      *controller, "one", {.style = big, .y = 0.3, .animation = std::optional<TextAnimation>()},
      "look"));
  const CaptionLine& line = (*controller->composition().captions.lines)[0];
  EXPECT_EQ(line.style, big);
  EXPECT_EQ(line.y, 0.3);
  EXPECT_FALSE(line.x);
  EXPECT_FALSE(line.animation) << "given as none, the line's own animation is cleared";
  EXPECT_TRUE(controller->composition().captions.edited);
  EXPECT_EQ(controller->undoCount(), 1u);

  EXPECT_FALSE(updateCaptionLine(*controller, "missing", {.y = 0.5}, "look"));
  // A refused change adds no undo step.
  EXPECT_EQ(controller->undoCount(), 1u);
}

TEST(CaptionEdits, MovingLinesInTimeAndBetweenLanes) {
  auto editor = openCaptions();
  // The number is the wanted start, not a distance. A start below 0 is held at 0, and the end
  // follows so that the line keeps its 3000 ms. The shared key "drag" joins both calls into one
  // undo step.
  EXPECT_TRUE(moveCaptionLine(*editor, "one", -200, "drag"));
  EXPECT_TRUE(moveCaptionLine(*editor, "one", -300, "drag"));
  auto one = captionLine(*editor, "one");
  EXPECT_EQ(std::tuple(one->start, one->end), std::tuple(int64_t(0), int64_t(3000)));
  EXPECT_EQ(editor->undoCount(), 1u) << "one drag is one step";
  EXPECT_FALSE(moveCaptionLine(*editor, "none", 0, std::nullopt));

  // Without a lane key the line goes to a new lane with the next number: cap-2 first, then cap-3.
  // Moving a line to the lane it is already in is refused.
  EXPECT_TRUE(moveCaptionLineToTrack(*editor, "one", std::nullopt, std::nullopt));
  EXPECT_EQ(captionLine(*editor, "one")->trackKey, "cap-2");
  EXPECT_FALSE(moveCaptionLineToTrack(*editor, "one", "cap-2", std::nullopt));
  EXPECT_TRUE(moveCaptionLineToTrack(*editor, "solo", std::nullopt, std::nullopt));
  EXPECT_EQ(captionLine(*editor, "solo")->trackKey, "cap-3");
  EXPECT_FALSE(moveCaptionLineToTrack(*editor, "none", "x", std::nullopt));
  // One step for the drag and one for each of the two lane changes.
  EXPECT_EQ(editor->undoCount(), 3u);
}

TEST(CaptionEdits, ASyncedLineMovesByItsOffsets) {
  // The hook plays 0..1000, the clip's source 0..4000 at 1000..5000; the
  // line's speech is at source 500..900, so on the timeline at 1500..1900.
  ReelComposition c;
  c.captions.enabled = true;
  c.captions.synced = true;
  CaptionWord word{.text = "hi", .start = 0, .end = 400, .sourceStart = 500, .sourceEnd = 900};
  CaptionLine line = captionLineOf("l", 500, 900, {word});
  line.assetId = "asset";
  c.captions.lines = SharedList<CaptionLine>{line};
  // The hook plays another asset, so its source 500 .. 900 does not match the line, and the speech
  // is found in the second segment.
  auto editor = openEditor({seg("h", 0, 1000, SegmentType::hook, "other"), seg("c", 0, 4000)}, c);
  auto layout = captionLayoutFor(*editor, "l");
  ASSERT_TRUE(layout);
  EXPECT_EQ(std::tuple(layout->start, layout->end), std::tuple(int64_t(1500), int64_t(1900)));

  // The start goes from 1500 to 2000 and the end by the same 500 to 2400, so the word still begins
  // with the line.
  ASSERT_TRUE(moveCaptionLine(*editor, "l", 2000, std::nullopt));
  layout = captionLayoutFor(*editor, "l");
  ASSERT_TRUE(layout);
  EXPECT_EQ(std::tuple(layout->start, layout->end), std::tuple(int64_t(2000), int64_t(2400)));
  EXPECT_EQ(layout->toLine().words[0].start, 0);
  // The stored line keeps its speech times; the offsets carry the move.
  EXPECT_EQ(captionLine(*editor, "l")->words[0].sourceStart, 500);
}

TEST(CaptionEdits, TextsFromTheWordsOfATake) {
  auto editor = openCaptions([](ReelComposition& c) { c.captions.y = 0.6; });
  // The second number is a length: nine words share 2700 ms, 300 each. Groups of four words last
  // 1200, and the ninth word is left for a text of its own at 3400 .. 3700.
  addTextsFromWords(*editor, 1000, 2700, "aa bb cc dd ee ff gg hh ii");
  const auto& texts = editor->composition().texts;
  ASSERT_EQ(texts.size(), 4u);
  std::vector<std::tuple<std::string, int64_t, int64_t>> made;
  // Starts at 1 because the first text is the one already on the "tx" track.
  for (std::size_t i = 1; i < texts.size(); ++i) {
    made.emplace_back(texts[i].text, texts[i].start, texts[i].end);
    EXPECT_EQ(texts[i].y, 0.6);
    EXPECT_EQ(texts[i].animation, TextAnimation::none);
  }
  EXPECT_EQ(made,
            (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                {"aa bb cc dd", 1000, 2200}, {"ee ff gg hh", 2200, 3400}, {"ii", 3400, 3700}}));
  // All three texts arrive in a single undo step.
  EXPECT_EQ(editor->undoCount(), 1u);
}

}  // namespace
}  // namespace tandrel
