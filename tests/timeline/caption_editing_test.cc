/*
 * Exercises captions from stored lines to what is shown: laying lines out on the timeline,
 * building and moving cues, generating lines from transcripts, and editing text, lanes and sync.
 * Helpers build a transcript or a line, which goes either straight into the layout and cue
 * functions or into a controller whose composition is read back after each call. A line carries
 * two sets of word times, one relative to its own start and one in the source. A synced track
 * places the line by its source times through the segments, an unsynced one by its stored start
 * and end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "captions/caption_track.h"
#include "timeline/caption_cues.h"
#include "timeline/caption_line_layout.h"
#include "timeline/caption_text_edit.h"
#include "timeline/ops/caption_generation.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/compound_clips.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"
#include "transcribe/transcript.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;

// Takes words as start, end and text in source time and puts them all into one segment that spans
// from the first word to the last. The list must not be empty, since front() and back() are read.
std::shared_ptr<const Transcript> speech(std::vector<std::tuple<int64_t, int64_t, std::string>> w) {
  std::vector<TranscriptWord> words;
  for (auto& [s, e, t] : w) words.push_back({s, e, t, {}});
  return std::make_shared<const Transcript>(
      Transcript{TranscriptSource::whisper,
                 {},
                 SharedList<TranscriptSegment>{
                     TranscriptSegment{words.front().start, words.back().end, words}}});
}

// A synced line of the asset's speech: words at the given source spans.
CaptionLine syncedLine(std::string id, int64_t start,
                       std::vector<std::pair<int64_t, int64_t>> sourceSpans,
                       std::string asset = "asset") {
  // Word times count from the first span, source times are kept as given, and a word is named
  // after its source start. Spans {1200, 1500} and {1500, 1800} give w1200 at 0 .. 300 and w1500
  // at 300 .. 600. At least one span is needed.
  CaptionLine line;
  line.id = std::move(id);
  line.assetId = std::move(asset);
  line.start = start;
  std::vector<CaptionWord> words;
  for (auto [a, b] : sourceSpans) {
    words.push_back({"w" + std::to_string(a), a - sourceSpans.front().first,
                     b - sourceSpans.front().first, a, b});
  }
  // Must come before the words are moved into the line, as it reads the last one.
  line.end = start + words.back().end;
  line.words = std::move(words);
  return line;
}

ReelComposition withLines(std::vector<CaptionLine> lines, bool synced) {
  ReelComposition c;
  c.captions.enabled = true;
  c.captions.synced = synced;
  c.captions.lines = SharedList<CaptionLine>(std::move(lines));
  return c;
}

// Gives the ids in stored order, so tests can check where a line was inserted as well as whether
// it exists.
std::vector<std::string> lineIds(const TimelineController& controller) {
  std::vector<std::string> ids;
  for (const auto& l : *controller.composition().captions.lines) ids.push_back(l.id);
  return ids;
}

TEST(CaptionLayout, SyncedLinesFollowTheirSpeech) {
  // The speech is 1200 .. 1800 in the source. With the segment starting at source 100 it lies at
  // 1100 .. 1700, and the offsets widen that to 900 .. 2000.
  CaptionLine line = syncedLine("l", 0, {{1200, 1500}, {1500, 1800}});
  line.startOffset = -200;
  line.endOffset = 300;
  struct Case {
    int64_t in, out;
    std::optional<std::pair<int64_t, int64_t>> span;
  };
  const Case cases[] = {
      {1000, 3000, std::pair<int64_t, int64_t>{0, 1100}},   // 200 → start 0 (not -... 200-200)
      {0, 3000, std::pair<int64_t, int64_t>{1000, 2100}},   // offsets apply
      {2000, 3000, std::nullopt},                           // speech trimmed away
      {100, 3000, std::pair<int64_t, int64_t>{900, 2000}},  // back again
  };
  for (const Case& c : cases) {
    const auto layout = TimelineLayout::compute(testing::reelOf({seg("a", c.in, c.out)}), {});
    const auto laidOut = layoutCaptionLine(layout, line, true);
    ASSERT_EQ(laidOut.has_value(), c.span.has_value()) << c.in;
    if (!laidOut) continue;
    EXPECT_EQ(laidOut->start, c.span->first) << c.in;
    EXPECT_EQ(laidOut->end, c.span->second) << c.in;
    EXPECT_EQ(laidOut->wordIndices, (std::vector<std::size_t>{0, 1}));
  }
  // Not synced, e equal to s: 100 ms, words limited to it.
  CaptionLine still = line;
  still.start = still.end = 500;
  const auto layout = TimelineLayout::compute(testing::reelOf({seg("a", 0, 3000)}), {});
  const auto laidOut = layoutCaptionLine(layout, still, false);
  EXPECT_EQ(laidOut->end, 600);
  EXPECT_EQ(laidOut->words[1].start, 600);
  EXPECT_EQ(laidOut->words[1].end, 600);
}

TEST(CaptionLayout, ASegmentUsedTwicePlacesTheLineInItsOwnUse) {
  // Both segments play source 0 .. 1000, so source 200 is heard at 200 and again at 1200. The
  // segment id decides between them; without one the first use wins.
  CaptionLine line = syncedLine("l", 0, {{200, 500}});
  line.segmentId = "second";
  const auto layout =
      TimelineLayout::compute(testing::reelOf({seg("first", 0, 1000), seg("second", 0, 1000)}), {});
  EXPECT_EQ(layoutCaptionLine(layout, line, true)->start, 1200);
  line.segmentId.reset();
  EXPECT_EQ(layoutCaptionLine(layout, line, true)->start, 200);
}

TEST(CaptionLayout, TheCacheIsKeptUntilTheLayoutChanges) {
  auto controller =
      makeController({seg("a", 0, 3000)}, withLines({syncedLine("l", 0, {{1000, 1300}})}, true));
  // Addresses are compared, not contents: a second call must hand back the same object.
  const auto* first = &controller->captionLayouts();
  EXPECT_EQ(&controller->captionLayouts(), first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(captionLayoutFor(*controller, "l")->start, 1000);
  EXPECT_FALSE(captionLayoutFor(*controller, "x"));
  // Cutting 500 from the segment's front moves the speech at source 1000 to 500 on the timeline,
  // so a layout kept from before this commit would be wrong.
  controller->commitReel(testing::reelOf({seg("a", 500, 3000)}));
  ASSERT_EQ(controller->captionLayouts().size(), 1u);
  EXPECT_EQ(controller->captionLayouts()[0].start, 500);
}

TEST(CaptionCues, TranslationModesAndDerivedLines) {
  CaptionLine translated = syncedLine("a", 0, {{0, 400}});
  translated.translatedWords = {CaptionWord{"hola", 0, 400}};
  CaptionLine standIns = syncedLine("b", 1000, {{1000, 1400}});
  standIns.translatedWords = {CaptionWord{"w1000", 0, 400, 1000, 1400, true}};
  const CaptionLine plain = syncedLine("c", 2000, {{2000, 2400}});
  ReelComposition c = withLines({translated, standIns, plain}, false);
  c.captions.translation = CaptionTranslation{};
  const auto layout = TimelineLayout::compute(testing::reelOf({seg("s", 0, 5000)}), {});

  // Bilingual keeps the original words in the main cues and adds second cues for real
  // translations.
  c.captions.translation->mode = CaptionTranslationMode::bilingual;
  auto [main, second] = buildCaptionCues(layout, c.captions, {});
  ASSERT_EQ(main.size(), 3u);
  EXPECT_EQ(main[0].words[0].text, "w0");
  EXPECT_EQ(main[0].lineId, "a");
  ASSERT_EQ(second.size(), 1u);  // stand-ins only: no second cue
  EXPECT_EQ(second[0].words[0].text, "hola");
  EXPECT_FALSE(second[0].style);

  // Replace puts translated words into the main cues. The third line has none and falls back to
  // its own words, so no line disappears.
  c.captions.translation->mode = CaptionTranslationMode::replace;
  std::tie(main, second) = buildCaptionCues(layout, c.captions, {});
  EXPECT_EQ(main[0].words[0].text, "hola");
  EXPECT_EQ(main[1].words[0].text, "w1000");
  EXPECT_EQ(main[2].words[0].text, "w2000");
  EXPECT_TRUE(second.empty());

  // Without stored lines the cues come from the transcripts, without ids.
  ReelComposition derived;
  derived.captions.enabled = true;
  const TranscriptsByAsset transcripts{{"asset", speech({{0, 300, "hi."}, {550, 900, "you"}})}};
  std::tie(main, second) = buildCaptionCues(layout, derived.captions, transcripts);
  ASSERT_EQ(main.size(), 2u);
  EXPECT_FALSE(main[0].lineId);
  // The first cue's word ends at 300, but the cue stays up until the next one begins at 550.
  EXPECT_EQ(cueDisplayEnd(main[0], &main[1]), 550);
}

TEST(CaptionCues, LinesMovedAsWholesMoveTheirCuesAsAFreshBuildPlacesThem) {
  // Lines of their own times (the track not synced), one with a bilingual
  // second line.
  const auto line = [](std::string id, int64_t start, int64_t end) {
    CaptionLine l;
    l.id = std::move(id);
    l.start = start;
    l.end = end;
    l.words = {CaptionWord{"w" + l.id, 0, end - start}};
    return l;
  };
  std::vector<CaptionLine> lines = {line("a", 0, 500), line("b", 1000, 1400), line("c", 2000, 2400),
                                    line("d", 3000, 3050)};
  lines[2].translatedWords = {CaptionWord{"hola", 0, 300}};
  CaptionTrack before = withLines(lines, false).captions;
  before.translation = CaptionTranslation{};
  before.translation->mode = CaptionTranslationMode::bilingual;
  const auto layout = TimelineLayout::compute(testing::reelOf({seg("s", 0, 5000)}), {});

  // Starts from the original lines on each call and shifts a line's start and end by the same
  // amount, so its length and its relative word times stay as they were.
  const auto moved = [&](std::vector<int64_t> by) {
    std::vector<CaptionLine> next = lines;
    for (std::size_t i = 0; i < next.size(); ++i) {
      next[i].start += by[i];
      next[i].end += by[i];
    }
    return next;
  };
  using Lines = std::vector<CaptionLine>;
  // moves is the expected answer of moveCaptionCues: true if the existing cues can be shifted,
  // false if they have to be built again.
  struct Case {
    const char* name;
    std::function<void(Lines&, CaptionTrack&)> edit;  // the lines in time order
    bool moves;
  };
  // Cues can be shifted while each line keeps its length, words and distinct start. Moving c by
  // 1000 puts it on d's 3000, and by -1000 on b's 1000; both are refused. A changed track setting
  // is refused too, whereas a new list with equal lines is accepted.
  const std::vector<Case> cases = {
      {"the lines after a split 1 ms later",
       [&](Lines& l, auto&) {
         l = moved({0, 0, 1, 1});
       },
       true},
      {"every line earlier",
       [&](Lines& l, auto&) {
         l = moved({0, -20, -20, -20});
       },
       true},
      {"equal lines in another list", [](Lines&, auto&) {}, true},
      {"a line onto its neighbour's place",
       [&](Lines& l, auto&) {
         l = moved({0, 0, 1000, 0});
       },
       false},
      {"a line level with one that stays",
       [&](Lines& l, auto&) {
         l = moved({0, 0, -1000, 0});
       },
       false},
      {"a line's end alone", [](Lines& l, auto&) { l[1].end += 10; }, false},
      {"a word retyped while moving",
       [&](Lines& l, auto&) {
         l = moved({0, 0, 1, 1});
         l[3].words = {CaptionWord{"other", 0, 50}};
       },
       false},
      {"the track's place", [](Lines&, CaptionTrack& t) { t.y = 0.3; }, false},
      {"synced", [](Lines&, CaptionTrack& t) { t.synced = true; }, false},
  };
  // Lines stored in time order are matched to their cues in one walk; the
  // same lines stored the other way round by their ids.
  for (const bool reversed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", lines reversed" : ""));
      // The edit works on lines in time order, so l[3] is d in both rounds; the reversal follows
      // afterwards. The edited lines are stored last because an edit may also change the track
      // itself.
      Lines stored = lines;
      if (reversed) std::reverse(stored.begin(), stored.end());
      before.lines = SharedList<CaptionLine>(stored);
      CaptionTrack next = before;
      Lines edited = lines;
      c.edit(edited, next);
      if (reversed) std::reverse(edited.begin(), edited.end());
      next.lines = SharedList<CaptionLine>(edited);
      // Built anew for each case, since moveCaptionCues changes the cues it is given.
      CaptionCuePair cues = buildCaptionCues(layout, before, {});
      ASSERT_EQ(cues.second.size(), 1u);
      EXPECT_EQ(moveCaptionCues(before, next, cues), c.moves);
      // Moved: what a fresh build makes; else untouched.
      EXPECT_EQ(cues, buildCaptionCues(layout, c.moves ? next : before, {}));
    }
  }
}

TEST(CaptionEditing, RegenerateKeepsExtraLanesAndMarksThemEdited) {
  // The lane's line starts at 100, between the new lines at 0 and 500, which is why its id stands
  // between theirs once the lines are regenerated.
  CaptionLine lane = syncedLine("x", 100, {{100, 300}});
  lane.trackKey = "cap-2";
  auto controller = makeController({seg("a", 0, 3000)},
                                   withLines({syncedLine("old", 0, {{0, 200}}), lane}, true));
  EXPECT_FALSE(regenerateCaptions(*controller));  // no transcripts
  controller->setTranscripts({{"asset", speech({{0, 400, "new"}, {500, 900, "words"}})}});
  // One word per line turns the two words into two lines. The old line of the main lane is
  // replaced, while the line with a lane key survives and makes the track count as edited.
  EXPECT_TRUE(regenerateCaptions(*controller, 1, "cap-words"));
  const CaptionTrack& track = controller->composition().captions;
  EXPECT_EQ(lineIds(*controller), (std::vector<std::string>{"cap1", "x", "cap2"}));
  EXPECT_TRUE(track.edited);
  EXPECT_TRUE(track.synced);
  EXPECT_EQ(track.wordsPerLine, 1);

  // With no extra lane there is nothing hand-made left after regenerating, so the track does not
  // count as edited.
  auto plain =
      makeController({seg("a", 0, 3000)}, withLines({syncedLine("old", 0, {{0, 200}})}, true));
  plain->setTranscripts({{"asset", speech({{0, 400, "new"}})}});
  EXPECT_TRUE(regenerateCaptions(*plain));
  EXPECT_FALSE(plain->composition().captions.edited);
}

TEST(CaptionEditing, UncoveredSegmentsGetLinesUnderFreshIds) {
  // "cap2" is taken, so the new line skips to "cap3".
  auto controller =
      makeController({seg("a", 0, 1000), seg("b", 5000, 6000), seg("again", 200, 600)},
                     withLines({syncedLine("cap2", 0, {{100, 400}})}, true));
  controller->setTranscripts({{"asset", speech({{100, 400, "first"}, {5100, 5400, "second"}})}});
  // Only b gets a line. The segment "again" replays source 200 .. 600, which overlaps the speech
  // that cap2 already holds, and gets none.
  EXPECT_EQ(addCaptionsForUncoveredSegments(*controller), 1);
  EXPECT_EQ(lineIds(*controller), (std::vector<std::string>{"cap2", "cap3"}));
  EXPECT_EQ((*controller->composition().captions.lines)[1].segmentId, "b");
  // A second run finds the new line in place and adds nothing.
  EXPECT_EQ(addCaptionsForUncoveredSegments(*controller), 0);
}

TEST(CaptionEditing, EnsureSwitchesACoveredTrackOn) {
  ReelComposition c = withLines({syncedLine("cap1", 0, {{100, 400}})}, true);
  c.captions.enabled = false;
  auto controller = makeController({seg("a", 0, 1000)}, c);
  controller->setTranscripts({{"asset", speech({{100, 400, "first"}})}});
  // No line is added because the speech is covered, but the call still switches the track on and
  // selects the captions.
  EXPECT_EQ(generateCaptions(*controller), 0);
  EXPECT_TRUE(controller->composition().captions.enabled);
  ASSERT_TRUE(controller->primarySelection());
  EXPECT_EQ(controller->primarySelection()->kind, SelectionKind::captions);
}

TEST(CaptionEditing, SwitchingSyncFreezesAndRestoresOffsets) {
  // The segment starts at source 500, so the speech at 1000 is heard at 500. The offset of -100
  // puts the line's start at 400, and the shift of 20 puts its first word at 520, which is 120
  // after that start.
  CaptionLine kept = syncedLine("kept", 0, {{1000, 1300}, {1300, 1600}});
  kept.startOffset = -100;
  kept.shift = 20;
  const CaptionLine gone = syncedLine("gone", 0, {{8000, 8300}});
  auto controller = makeController({seg("a", 500, 3000)}, withLines({kept, gone}, true));
  setCaptionSync(*controller, false);
  const CaptionTrack& frozen = controller->composition().captions;
  EXPECT_FALSE(frozen.synced);
  // The line "gone" has its speech at source 8000, outside the segment. It has no place on the
  // timeline to freeze, so it is dropped.
  ASSERT_EQ(frozen.lines->size(), 1u);
  const CaptionLine& line = (*frozen.lines)[0];
  EXPECT_EQ(line.start, 400);
  EXPECT_EQ(line.startOffset, 0);
  EXPECT_EQ(line.shift, 0);
  EXPECT_EQ(line.words[0].start, 120);  // its first word stays where it showed (500 + 20)

  setCaptionSync(*controller, true);
  const CaptionLine& again = (*controller->composition().captions.lines)[0];
  // The earlier -100 and 20 do not come back: after freezing and syncing again the line has zero
  // offsets.
  EXPECT_EQ(again.startOffset, 0);
  EXPECT_EQ(again.shift, 0);
  EXPECT_EQ(again.endOffset, 0);
}

TEST(CaptionEditing, TextChangesKeepOrSpreadTimings) {
  CaptionLine line = syncedLine("l", 0, {{0, 100}, {100, 200}, {200, 300}, {300, 400}});
  auto controller = makeController({seg("a", 0, 3000)}, withLines({line}, false));
  // Four words replace four words, so each new word takes over the timeline and source times of
  // the one before it.
  ASSERT_TRUE(setCaptionLineText(*controller, "l", "one two three four", false));
  auto words = (*controller->composition().captions.lines)[0].words;
  EXPECT_EQ(words[2].text, "three");
  EXPECT_EQ(words[2].start, 200);
  EXPECT_EQ(words[2].sourceEnd, 300);
  EXPECT_TRUE(controller->composition().captions.edited);

  // A different word count spreads the line's whole span again. Each word weighs its length plus
  // 2, 17 in total here, so the first ends at 400 * 3 / 17 = 71 and the second at 400 * 13 / 17 =
  // 306.
  ASSERT_TRUE(setCaptionLineText(*controller, "l", "a bbbbbbbb cc", false));
  words = (*controller->composition().captions.lines)[0].words;
  ASSERT_EQ(words.size(), 3u);
  // Weights 3, 10, 4 over 0..400.
  EXPECT_EQ(words[0].end, 71);
  EXPECT_EQ(words[1].end - words[1].start, 235);
  EXPECT_EQ(words[2].end, 400);
  EXPECT_EQ(words[2].sourceEnd, 400);

  // The last argument aims the edit at the translation. Blank text then clears the translated
  // words and leaves the line, whereas blank text for the line itself deletes it.
  ASSERT_TRUE(setCaptionLineText(*controller, "l", "uno", true));
  EXPECT_EQ((*controller->composition().captions.lines)[0].translatedWords.size(), 1u);
  ASSERT_TRUE(setCaptionLineText(*controller, "l", "  ", true));
  EXPECT_TRUE((*controller->composition().captions.lines)[0].translatedWords.empty());
  EXPECT_FALSE(setCaptionLineText(*controller, "missing", "x", false));
  controller->select(SelectedItem{SelectionKind::captions, "l"});
  ASSERT_TRUE(setCaptionLineText(*controller, "l", " ", false));
  EXPECT_TRUE(controller->composition().captions.lines->empty());
  // The deleted line was the selected one, so the selection has to go with it.
  EXPECT_FALSE(controller->primarySelection());
}

TEST(CaptionEditing, DeletingAnotherLineKeepsTheSelection) {
  auto controller = makeController(
      {seg("a", 0, 3000)},
      withLines({syncedLine("a", 0, {{0, 100}}), syncedLine("b", 500, {{500, 600}})}, false));
  controller->select(SelectedItem{SelectionKind::captions, "a"});
  deleteCaptionLines(*controller, {"b"});
  EXPECT_EQ(lineIds(*controller), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(controller->primarySelection());
}

TEST(CaptionText, WideScriptIsCutIntoWords) {
  using V = std::vector<std::string>;
  // Runs of spaces count as one break, and spaces at either end give no empty word.
  EXPECT_EQ(splitCaptionText("  hello   world "), (V{"hello", "world"}));
  // 14 ideographs: chunks of 6, 6 and 2, the last joined to the one before.
  EXPECT_EQ(splitCaptionText("一二三四五六七八九十一二三四"),
            (V{"一二三四五六", "七八九十一二三四"}));
  // A closing mark as the seventh character ends the first chunk after it.
  EXPECT_EQ(splitCaptionText("一二三四五六。八九十一二三四"),
            (V{"一二三四五六。", "八九十一二三四"}));
  // Eight characters would be cut into 6 and 2; the short rest joins the chunk before it, so one
  // word remains.
  EXPECT_EQ(splitCaptionText("一二三四五六七八"), (V{"一二三四五六七八"}));
  // The weights are 2 + 2 = 4 and 6 + 2 = 8, so 120 ms are split into 40 and 80.
  EXPECT_EQ(spreadWordTimes({"ab", "abcdef"}, 0, 120),
            (std::vector<std::pair<int64_t, int64_t>>{{0, 40}, {40, 120}}));
}

TEST(CompoundClips, SyncedCaptionsFollowSegmentsIntoTheCompoundClip) {
  auto controller = makeController({seg("a", 0, 1000), seg("b", 2000, 3000)},
                                   withLines({syncedLine("l", 0, {{2200, 2500}})}, true));
  // Segment b begins at 1000 on the timeline and plays from source 2000, so speech at source 2200
  // is heard at 1000 + 200 = 1200.
  ASSERT_EQ(captionLayoutFor(*controller, "l")->start, 1200);
  ASSERT_TRUE(makeCompoundClip(*controller, {"a", "b"}, "merged", 2000, "compound"));
  const CaptionLine& line = (*controller->composition().captions.lines)[0];
  // The line now belongs to the merged asset, and its source times are positions inside that
  // asset: 2200 becomes 1200. Without this change a synced line would lose its place once its old
  // segment is gone.
  EXPECT_EQ(line.assetId, "merged");
  EXPECT_EQ(line.segmentId, "compound");
  EXPECT_EQ(line.words[0].sourceStart, 1200);
  const auto laidOut = captionLayoutFor(*controller, "l");
  ASSERT_TRUE(laidOut);
  EXPECT_EQ(laidOut->start, 1200);
  EXPECT_EQ(laidOut->end, 1500);
}

}  // namespace
}  // namespace tandrel
