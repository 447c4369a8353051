/*
 * Transcript words are followed on their way to captions: short ones are lengthened, then they are
 * placed on the timeline within each segment's visible window, grouped into cues, turned into
 * lines and joined by translated words. Source times refer to the media and timeline times to the
 * finished video, while words inside a line count from that line's start. Several tests check two
 * of these scales side by side. The last two cover filling a track that has no lines and building
 * a transcript from timeline words.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "captions/caption_track.h"
#include "timeline/caption_words.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"
#include "transcribe/transcript.h"

namespace tandrel {
namespace {

using testing::seg;
using testing::withSettings;

// One segment of speech holding the words (start, end, text).
std::shared_ptr<const Transcript> transcriptOf(
    std::vector<std::tuple<int64_t, int64_t, std::string>> words) {
  std::vector<TranscriptWord> list;
  // The fixed confidence lets tests see whether a step passes it on or drops it.
  for (auto& [s, e, t] : words) list.push_back({s, e, t, 0.9});
  // The bounds come from the first and last word, so callers list words in time order. Braced
  // initialisers are evaluated left to right, so both bounds are read before the list is moved
  // away.
  TranscriptSegment segment{list.empty() ? 0 : list.front().start,
                            list.empty() ? 0 : list.back().end, std::move(list)};
  return std::make_shared<const Transcript>(
      Transcript{TranscriptSource::whisper, "en", SharedList<TranscriptSegment>{segment}});
}

TimelineLayout layoutOf(std::vector<ReelSegment> segments, const ReelComposition& c = {}) {
  return TimelineLayout::compute(testing::reelOf(std::move(segments)), c);
}

TEST(CaptionWords, ShortWordsAreLengthenedTowardsTheNextWord) {
  struct Case {
    int64_t nextStart;  // -1: the word is the last
    int64_t end;
  };
  // The word lasts 1000..1080; the next starts 500, 900 or 50 ms after its start.
  const Case cases[] = {{1500, 1500}, {1900, 1600}, {1050, 1120}, {-1, 1120}};
  // The new end is the next word's start, but at most 600 ms and at least 120 ms after the word's
  // own start. So 1500 is reached exactly, 1900 is cut back to 1600, and with the next word at
  // 1050 the minimum wins and 1120 overlaps it. A last word just gets the minimum.
  for (const Case& c : cases) {
    std::vector<std::tuple<int64_t, int64_t, std::string>> words{{1000, 1080, "a"}};
    if (c.nextStart >= 0) words.emplace_back(c.nextStart, c.nextStart + 300, "b");
    const auto normalized = normalizeWordDurations(*transcriptOf(words));
    EXPECT_EQ(normalized.front().end, c.end) << c.nextStart;
    EXPECT_EQ(normalized.front().confidence, 0.9);
  }
  // A word of 120 ms or more stays as it is.
  EXPECT_EQ(normalizeWordDurations(*transcriptOf({{0, 120, "x"}, {500, 900, "y"}}))[0].end, 120);
}

TEST(CaptionWords, PlacementRespectsSourceBoundsAndWindows) {
  const auto transcript = transcriptOf(
      {{900, 1000, "before"}, {1000, 1300, "inside"}, {1970, 2000, "edge"}, {2000, 2300, "after"}});
  const TranscriptsByAsset transcripts{{"asset", transcript}};
  // Source 1000..2000: the word ending at the in point and the one starting
  // at the out point are not placed.
  const auto words = mapTranscriptWordsToTimeline(layoutOf({seg("a", 1000, 2000)}), transcripts);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "inside");
  EXPECT_EQ(words[0].start, 0);
  EXPECT_EQ(words[0].sourceStart, 1000);
  // "edge" was lengthened to 120 ms in the source but clipped at the
  // segment's end: 30 ms remain, enough.
  EXPECT_EQ(words[1].text, "edge");
  EXPECT_EQ(words[1].end - words[1].start, 30);
  // The source end keeps the full lengthened time, 1970 + 120, although the part on the timeline
  // was cut at 2000.
  EXPECT_EQ(words[1].sourceEnd, 2090);
  // One more millisecond cut off leaves 29 ms: dropped.
  EXPECT_EQ(mapTranscriptWordsToTimeline(layoutOf({seg("a", 1000, 1999)}), transcripts).size(), 1u);
}

TEST(CaptionWords, TransitionsSplitTheOverlapBetweenNeighbours) {
  const ReelComposition c = withSettings({}, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::dissolve;
    s.transitionMs = 400;
  });
  // The 400 ms transition pulls "b" back to start at 1600, so the clips overlap at 1600..2000 and
  // the total is 3600. The windows meet in the middle, at 1800.
  const TimelineLayout layout = layoutOf({seg("a", 0, 2000), seg("b", 5000, 7000)}, c);
  EXPECT_EQ(segmentVisibleWindow(layout, 0), (std::pair<int64_t, int64_t>{0, 1800}));
  EXPECT_EQ(segmentVisibleWindow(layout, 1), (std::pair<int64_t, int64_t>{1800, 3600}));
  const TranscriptsByAsset transcripts{
      {"asset", transcriptOf({{1500, 2000, "end"}, {5000, 5500, "start"}})}};
  const auto words = mapTranscriptWordsToTimeline(layout, transcripts);
  ASSERT_EQ(words.size(), 2u);
  // Unclipped, "end" would cover 1500..2000 and "start" 1600..2100; each is cut at the shared
  // border, so the two never show together.
  EXPECT_EQ(words[0].end, 1800);
  EXPECT_EQ(words[1].start, 1800);
  EXPECT_EQ(words[1].segmentIndex, 1u);
}

TEST(CaptionWords, GroupingBreaksAtSentencesGapsCountsAndSegments) {
  const auto texts = [](const std::vector<CaptionCue>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) {
      std::string line;
      for (const auto& w : g.words) line += (line.empty() ? "" : " ") + w.text;
      out.push_back(line);
    }
    return out;
  };
  // Every word lasts 200 ms, so the gap before a word is its start minus the previous start minus
  // 200: 900 - 0 - 200 gives 700. Words from index seg2 on belong to segment 1; the default lies
  // beyond every list used here, which keeps them all in segment 0.
  const auto words = [](std::vector<std::pair<std::string, int64_t>> starts,
                        std::size_t seg2 = 99) {
    std::vector<TimedWord> list;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      list.push_back(
          {starts[i].second, starts[i].second + 200, starts[i].first, i >= seg2 ? 1u : 0u});
    }
    return list;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts(buildCuesFromWords(words({{"so.", 0}, {"we", 300}, {"go", 600}}), 4)),
            (V{"so.", "we go"}));
  EXPECT_EQ(texts(buildCuesFromWords(
                words({{"a", 0}, {"b", 300}, {"c", 600}, {"d", 900}, {"e", 1200}}), 4)),
            (V{"a b c d", "e"}));
  // 700 ms after the previous end joins; 701 ms breaks.
  EXPECT_EQ(texts(buildCuesFromWords(words({{"a", 0}, {"b", 900}, {"c", 1801}}), 4)),
            (V{"a b", "c"}));
  // The gap is just 100 ms and the limit is not reached, so the change of segment alone causes the
  // break.
  EXPECT_EQ(texts(buildCuesFromWords(words({{"a", 0}, {"b", 300}}, 1), 4)), (V{"a", "b"}));
  EXPECT_EQ(texts(buildCuesFromWords(words({{"wait\u2026", 0}, {"what?", 300}, {"x", 600}}), 4)),
            (V{"wait\u2026", "what?", "x"}));
  // A limit of 0 acts like 1: each word gets its own cue and none is lost.
  EXPECT_EQ(texts(buildCuesFromWords(words({{"a", 0}, {"b", 300}}), 0)), (V{"a", "b"}));
}

TEST(CaptionWords, LinesReachTheNextLineOnlyWithinItsGap) {
  CaptionTrack track;
  track.wordsPerLine = 1;
  // The first word lasts 500 ms, so lengthening leaves it alone and the gap between the words is
  // exactly the value tested.
  for (const int64_t gap : {299, 300}) {
    const TranscriptsByAsset transcripts{
        {"asset", transcriptOf({{0, 500, "one."}, {500 + gap, 1200, "two."}})}};
    const auto lines = buildCaptionLines(layoutOf({seg("a", 0, 3000)}), track, transcripts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, "cap1");
    EXPECT_EQ(lines[1].id, "cap2");
    // With a gap of 299 the line is stretched to the next start, 500 + 299 = 799, and endOffset
    // records the added time. At 300 the line ends with its word.
    EXPECT_EQ(lines[0].end, gap == 299 ? 799 : 500) << gap;
    EXPECT_EQ(lines[0].endOffset, gap == 299 ? 299 : 0) << gap;
    EXPECT_EQ(lines[0].assetId, "asset");
    EXPECT_EQ(lines[0].segmentId, "a");
    // The second word restarts at 0 because it opens its own line; its position in the media
    // remains in sourceStart.
    EXPECT_EQ(lines[1].words[0].start, 0);
    EXPECT_EQ(lines[1].words[0].sourceStart, 500 + gap);
  }
}

// Line-relative word times are derived from the first source span: {3000, 4000} alone gives
// 0..1000 with source 3000..4000. Spans must therefore be given in time order.
CaptionLine timedLine(std::string id, std::string asset, int64_t s, int64_t e,
                      std::vector<std::pair<int64_t, int64_t>> sourceSpans) {
  CaptionLine line;
  line.id = std::move(id);
  line.assetId = std::move(asset);
  line.start = s;
  line.end = e;
  std::vector<CaptionWord> words;
  for (auto [a, b] : sourceSpans) {
    words.push_back({"w", a - sourceSpans.front().first, b - sourceSpans.front().first, a, b});
  }
  line.words = std::move(words);
  return line;
}

TEST(CaptionWords, TranslatedWordsGoToTheNearestLinesWithinReach) {
  // "l3" has the same source times as "l1" but another asset, so only the asset can keep the words
  // away from it.
  const std::vector<CaptionLine> lines{timedLine("l1", "A", 0, 1000, {{10000, 11000}}),
                                       timedLine("l2", "A", 5000, 6000, {{20000, 21000}}),
                                       timedLine("l3", "B", 0, 1000, {{10000, 11000}})};
  CaptionTranslation translation;
  // Midpoints: 12500 (1500 past l1: kept), 22501 (1501 past l2: dropped),
  // 10500 inside l1.
  translation.segments = std::map<std::string, SharedList<TranscriptSegment>>{
      {"A", SharedList<TranscriptSegment>{TranscriptSegment{
                10000,
                23000,
                {{12400, 12600, "far"}, {22401, 22601, "gone"}, {10400, 10600, "hier"}}}}}};
  const auto result = attachTranslation(lines, translation);
  ASSERT_EQ(result[0].translatedWords.size(), 2u);
  // "hier" was given last but comes first, as the words are ordered by source time. Its start is
  // 10400 - 10000 = 400; "far" would start at 2400 and is held at the line's length of 1000.
  EXPECT_EQ(result[0].translatedWords[0].text, "hier");
  EXPECT_EQ(result[0].translatedWords[0].start, 400);
  EXPECT_EQ(result[0].translatedWords[1].text, "far");
  EXPECT_EQ(result[0].translatedWords[1].start, 1000);  // limited to the line
  EXPECT_TRUE(result[1].translatedWords.empty());
  EXPECT_TRUE(result[2].translatedWords.empty());  // another asset

  // Two lines equally near share the word.
  const std::vector<CaptionLine> pair{timedLine("a", "A", 0, 1000, {{0, 1000}}),
                                      timedLine("b", "A", 3000, 4000, {{3000, 4000}})};
  CaptionTranslation middle;
  middle.segments = std::map<std::string, SharedList<TranscriptSegment>>{
      {"A", SharedList<TranscriptSegment>{TranscriptSegment{1900, 2100, {{1900, 2100, "mid"}}}}}};
  // The midpoint of "mid" is 2000, which is 1000 after the end of "a" and 1000 before the start of
  // "b", both within reach.
  const auto shared = attachTranslation(pair, middle);
  for (const CaptionLine& line : shared) {
    // Counting by text instead of checking the size matters because a line's translated list can
    // also hold its own words, marked as untranslated.
    EXPECT_EQ(std::count_if(line.translatedWords.begin(), line.translatedWords.end(),
                            [](const CaptionWord& w) { return w.text == "mid"; }),
              1)
        << line.id;
  }
}

TEST(CaptionWords, PartlyTranslatedLinesKeepTheirOtherWordsMarked) {
  std::vector<CaptionLine> lines{timedLine("l1", "A", 0, 2000, {{0, 1000}, {1000, 2000}})};
  // An earlier translated word, which must be replaced and not added to.
  lines[0].translatedWords = {CaptionWord{"old", 0, 10}};
  CaptionTranslation translation;
  translation.segments = std::map<std::string, SharedList<TranscriptSegment>>{
      {"A", SharedList<TranscriptSegment>{TranscriptSegment{0, 900, {{0, 900, "eins"}}}}}};
  const auto result = attachTranslation(lines, translation);
  ASSERT_EQ(result[0].translatedWords.size(), 2u);
  EXPECT_EQ(result[0].translatedWords[0].text, "eins");
  EXPECT_FALSE(result[0].translatedWords[0].untranslated);
  // No translated word covers the second half of the line, so its own word at 1000..2000 fills
  // that place and carries the mark.
  EXPECT_EQ(result[0].translatedWords[1].start, 1000);
  EXPECT_TRUE(result[0].translatedWords[1].untranslated);
  // Without a translation, translated words go.
  EXPECT_TRUE(attachTranslation(lines, std::nullopt)[0].translatedWords.empty());
}

TEST(CaptionWords, EnsureCaptionLinesFillsOnlyAnEnabledTrackWithoutLines) {
  const Reel reel = testing::reelOf({seg("a", 0, 3000)});
  const TranscriptsByAsset transcripts{{"asset", transcriptOf({{0, 500, "hi"}})}};
  ReelComposition c;
  EXPECT_FALSE(ensureCaptionLines(reel, c, transcripts).captions.lines);  // off
  c.captions.enabled = true;
  // An empty list counts as having lines, so it is left empty although a transcript is available.
  c.captions.lines = SharedList<CaptionLine>{};
  EXPECT_TRUE(ensureCaptionLines(reel, c, transcripts).captions.lines->empty());
  c.captions.lines.reset();
  // Without transcripts the lines stay unset instead of becoming an empty list, so the next call,
  // which has them, can still fill the track.
  EXPECT_FALSE(ensureCaptionLines(reel, c, {}).captions.lines);
  const auto filled = ensureCaptionLines(reel, c, transcripts);
  ASSERT_TRUE(filled.captions.lines);
  EXPECT_EQ(filled.captions.lines->size(), 1u);
  EXPECT_FALSE(filled.captions.synced);
}

TEST(CaptionWords, MergedVideoTranscriptUsesTimelineTimes) {
  const TranscriptsByAsset transcripts{
      {"asset", transcriptOf({{1200, 1500, "hello"}, {1600, 1900, "there"}})}};
  const auto merged =
      transcriptFromCaptionWords(testing::reelOf({seg("a", 1000, 3000)}), {}, transcripts);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->source, TranscriptSource::imported);
  // Language and confidence are not carried over, though the source transcript has "en" and 0.9.
  EXPECT_FALSE(merged->language);
  EXPECT_EQ(merged->plainText(), "hello there");
  // The segment starts at source 1000 and timeline 0, so 1200..1900 in the media becomes 200..900.
  EXPECT_EQ(merged->segments[0].start, 200);
  EXPECT_EQ(merged->segments[0].end, 900);
  EXPECT_FALSE(merged->segments[0].words[0].confidence);
  // When no word falls inside the segments the result is null, not a transcript without text.
  EXPECT_FALSE(
      transcriptFromCaptionWords(testing::reelOf({seg("a", 5000, 6000)}), {}, transcripts));
}

}  // namespace
}  // namespace tandrel
