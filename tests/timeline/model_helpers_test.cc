/*
 * Calls the timeline's free helper functions on small hand-built values and compares what they
 * return: labels, caption lane ids, gaps, keyframes, clip edges, audio tracks and split captions.
 * No controller or undo history is involved, since edits come back as new values. The current
 * language is the one piece of shared state: the label test switches it and puts it back, and the
 * test for added audio tracks reads its expected name through the same label function.
 */
#include <gtest/gtest.h>

#include "l10n/current_texts.h"
#include "timeline/caption_line_split.h"
#include "timeline/keyframe_edits.h"
#include "timeline/model_helpers.h"
#include "timeline/reel_composition.h"
#include "timeline/track_helpers.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

// Labels are matched to kinds by index, so the two lists must keep the same order.
TEST(ModelHelpers, TrackKindLabelsFollowTheLanguage) {
  const TrackKind kinds[] = {TrackKind::video, TrackKind::sticker, TrackKind::text,
                             TrackKind::audio, TrackKind::effect};
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"en", {"Video", "Sticker", "Text", "Audio", "Effect"}},
      {"id", {"Video", "Stiker", "Teks", "Audio", "Efek"}},
  };
  // The current texts are global to the process. Without this copy and the restore at the end,
  // later tests would run in the last language of the table.
  const AppLocalizations before = currentTexts();
  for (const auto& [language, labels] : cases) {
    setCurrentTexts(AppLocalizations::forLocale(language));
    for (size_t i = 0; i < std::size(kinds); ++i) {
      // EXPECT rather than ASSERT lets the loop go on after a mismatch, so the restore below is
      // still reached.
      EXPECT_EQ(trackKindLabel(kinds[i]), labels[i]) << language << " " << i;
    }
  }
  setCurrentTexts(before);
}

TEST(ModelHelpers, NearTimesAndLaneIds) {
  // The limit of 50 ms is inclusive and applies in both directions.
  EXPECT_TRUE(isNearTime(1050, 1000));
  EXPECT_TRUE(isNearTime(950, 1000));
  EXPECT_FALSE(isNearTime(1051, 1000));

  // The next id is one above the highest lane number in use. The empty key counts as lane 1, so
  // the first new lane is cap-2. The number is read after the last hyphen, which makes a-b-4 lane
  // 4. A key without a usable number counts as 1048576, so the lane after it is 1048577.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "cap-2"},
      {{"", ""}, "cap-2"},
      {{"cap-2", "cap-7", "cap-3"}, "cap-8"},
      {{"cap-x"}, "cap-1048577"},
      {{"lane"}, "cap-1048577"},
      {{"a-b-4"}, "cap-5"},
      // A suffix without a successor in 64 bits is no number.
      {{"cap-9223372036854775807"}, "cap-1048577"},
      {{"cap-9223372036854775806"}, "cap-9223372036854775807"},
      {{"cap-99999999999999999999"}, "cap-1048577"},
  };
  for (const auto& [keys, expected] : cases) {
    CaptionTrack track;
    std::vector<CaptionLine> lines;
    for (const auto& key : keys) lines.push_back({.id = key, .trackKey = key});
    track.lines = SharedList<CaptionLine>(lines);
    EXPECT_EQ(nextCaptionLaneId(track), expected) << ::testing::PrintToString(keys);
  }
  // A track whose lines were never set behaves like one with an empty list.
  EXPECT_EQ(nextCaptionLaneId(CaptionTrack{}), "cap-2");
}

TEST(ModelHelpers, CaptionLaneKeysComeInNumberOrder) {
  CaptionTrack track;
  // The base lane, with the empty key, is listed even when there are no lines.
  EXPECT_EQ(captionLaneKeys(track), std::vector<std::string>{""});
  std::vector<CaptionLine> lines;
  // The keys come unsorted and with cap-10 twice. Numeric order puts cap-2 before cap-10, where
  // plain text order would reverse them, and the duplicate is listed once. The last key and cap-x
  // both count as 1048576. They come out opposite to their input order, as comparing the texts
  // would place them.
  for (const char* key : {"cap-x", "cap-10", "", "cap-2", "cap-10", "cap-9223372036854775807"}) {
    lines.push_back({.id = key, .trackKey = key});
  }
  track.lines = SharedList<CaptionLine>(lines);
  EXPECT_EQ(captionLaneKeys(track),
            (std::vector<std::string>{"", "cap-2", "cap-10", "cap-9223372036854775807", "cap-x"}));
  EXPECT_EQ(captionLaneNumber(""), 1);
  EXPECT_EQ(captionLaneNumber("cap-9223372036854775807"), 1048576);
}

TEST(ModelHelpers, GapsKeepSegmentsAtTheirWishedStarts) {
  // The fade on c would normally make it overlap the segment before it.
  const ReelComposition c = testing::withSettings(
      {}, "c", [](SegmentSettings& s) { s.transition = TransitionType::fade; });
  // Old starts: a 0, b 1000, c 2000; b is gone.
  const auto gaps =
      gapsForStartTimes(reelOf({seg("a", 0, 1000), seg("c", 0, 1000), seg("d", 0, 1000)}), c,
                        {{"a", 0}, {"c", 2000}, {"d", 500}});
  // Segment a ends at 1000 and c wants to start at 2000, so c gets a gap of 1000; its fade adds
  // nothing to that. Segment d wants 500, which has already passed by the time c ends, so it gets
  // no entry instead of a negative gap.
  EXPECT_EQ(gaps, (std::map<std::string, int64_t>{{"c", 1000}}));
  // Without a wished start a transition keeps its overlap.
  EXPECT_TRUE(gapsForStartTimes(reelOf({seg("a", 0, 1000), seg("c", 0, 1000)}), c, {}).empty());
}

TEST(ModelHelpers, InsertingAKeyframeReplacesKeysWithin40Ms) {
  const Easing easeIn = Easing::forPreset(EasePreset::easeIn);
  const Easing easeOut = Easing::forPreset(EasePreset::easeOut);
  // Around 1000 lie two shaped keys, 40 ms before and 30 ms after. Both fall within the inclusive
  // limit, so an insertion there must choose which easing survives.
  const KeyframeList keys{{.time = 0},
                          {.time = 960, .easing = easeIn},
                          {.time = 1030, .easing = easeOut},
                          {.time = 2000}};
  struct Case {
    const char* name;
    Keyframe key;
    std::vector<int64_t> times;
    Easing easing;  // of the inserted key
  };
  // A plain key at 1000 removes 960 and 1030 and takes easeOut from 1030, the later of the two, so
  // that inserting it does not flatten the curve. A key with a real curve of its own overrides
  // both. Whether a custom curve is plain depends on its shape: control points on the diagonal
  // give linear motion, even when the preset is custom.
  const std::vector<Case> cases = {
      {"plain key takes the last shaped easing it replaces",
       {.time = 1000, .x = 1},
       {0, 1000, 2000},
       easeOut},
      {"shaped key keeps its own",
       {.time = 1000, .easing = Easing::forPreset(EasePreset::easeInOut)},
       {0, 1000, 2000},
       Easing::forPreset(EasePreset::easeInOut)},
      {"41 ms away is a new key", {.time = 1500}, {0, 960, 1030, 1500, 2000}, Easing{}},
      {"a curve with equal control points counts as plain",
       {.time = 990, .easing = Easing::custom(0.5, 0.5, 0.5, 0.5)},
       {0, 990, 2000},
       easeOut},
      {"a curve on the diagonal counts as plain",
       {.time = 1000, .easing = Easing::custom(0.3, 0.3, 0.7, 0.7)},
       {0, 1000, 2000},
       easeOut},
      {"control points that coincide off the diagonal are a curve",
       {.time = 1000, .easing = Easing::custom(0.5, 0.2, 0.5, 0.2)},
       {0, 1000, 2000},
       Easing::custom(0.5, 0.2, 0.5, 0.2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = insertKeyframe(keys, c.key);
    std::vector<int64_t> times;
    for (const auto& k : result) times.push_back(k.time);
    EXPECT_EQ(times, c.times);
    const auto inserted = std::find_if(result.begin(), result.end(),
                                       [&](const Keyframe& k) { return k.time == c.key.time; });
    // The iterator is dereferenced below, so a missing key has to end the test here.
    ASSERT_NE(inserted, result.end());
    EXPECT_EQ(inserted->easing, c.easing);
    EXPECT_EQ(inserted->x, c.key.x);
  }
  // The offset is subtracted: 0 - 1000 = -1000. Times before zero are kept, not clamped, and each
  // easing travels with its key.
  const auto shifted = offsetKeyframes(keys, 1000);
  EXPECT_EQ(shifted[0].time, -1000);
  EXPECT_EQ(shifted[1].easing, easeIn);
}

TEST(ModelHelpers, RetimingClipEdges) {
  // Speed 1.5 makes the video consume source faster than the timeline runs, so its expected source
  // positions differ from those of the audio clip.
  const VideoClip video{.id = "v", .speed = 1.5, .start = 1000, .duration = 2000, .sourceIn = 400};
  const AudioClip audio{.id = "a", .start = 1000, .duration = 2000, .sourceOffset = 400};
  struct Case {
    const char* name;
    int64_t startDelta, endDelta;
    int64_t start, duration, videoIn, audioOffset;
  };
  // Trimming the start by 101 moves the video source by 101 * 1.5 = 151.5, so 400 becomes 551.5
  // and rounds to 552; the audio moves by 101 to 501. Extending by 800 would need source before 0,
  // so both stop at 0 while the clip still grows to 2800. Equal deltas are a move: source and
  // length stay, even when the start is held at 0.
  const std::vector<Case> cases = {
      {"move keeps the source", 500, 500, 1500, 2000, 400, 400},
      {"trim the start", 101, 0, 1101, 1899, 552, 501},
      {"extend the start past the source", -800, 0, 200, 2800, 0, 0},
      {"trim the end", 0, -300, 1000, 1700, 400, 400},
      {"never below 200 ms", 0, -5000, 1000, 200, 400, 400},
      {"never before 0", -1500, -1500, 0, 2000, 400, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoClip v = retimeClipEdges(video, c.startDelta, c.endDelta);
    const AudioClip a = retimeClipEdges(audio, c.startDelta, c.endDelta);
    EXPECT_EQ(std::tuple(v.start, v.duration, v.sourceIn),
              std::tuple(c.start, c.duration, c.videoIn));
    EXPECT_EQ(std::tuple(a.start, a.duration, a.sourceOffset),
              std::tuple(c.start, c.duration, c.audioOffset));
  }
}

TEST(ModelHelpers, FreeAudioTrackFoundOrAdded) {
  ReelComposition c;
  // The audio clip occupies busy from 500 to 1500. The video track has the wrong kind and the
  // third track is locked, so neither may be offered.
  c.tracks = std::vector<Track>{{.id = "busy", .kind = TrackKind::audio},
                                {.id = "v", .kind = TrackKind::video},
                                {.id = "locked", .kind = TrackKind::audio, .locked = true}};
  c.audioClips =
      std::vector<AudioClip>{{.id = "x", .trackId = "busy", .start = 500, .duration = 1000}};
  auto makeId = [] { return std::string("new-track"); };

  auto [added, id] = findOrAddFreeAudioTrack(c, 1000, 2000, makeId);
  EXPECT_EQ(id, "new-track");
  ASSERT_EQ(added.tracks.size(), 4u);
  EXPECT_EQ(added.tracks[3].kind, TrackKind::audio);
  // The number counts audio tracks, including the locked one, and skips the video track: two
  // exist, so the new one is 3.
  EXPECT_EQ(added.tracks[3].name, trackKindLabel(TrackKind::audio) + " 3");
  EXPECT_TRUE(added.tracks[3].hasDefaultState());

  auto [same, freeId] = findOrAddFreeAudioTrack(c, 1500, 2500, makeId);
  EXPECT_EQ(freeId, "busy") << "the span [start, end) only touches the clip's end";
  // When a free track is found, the track list is still the same shared storage, not an equal
  // copy.
  EXPECT_TRUE(same.tracks.sharesWith(c.tracks));
}

TEST(ModelHelpers, MulticamAngleOrder) {
  MulticamSetup setup{.masterId = "m",
                      .offsets = std::map<std::string, int64_t>{{"b", 10}, {"m", 0}, {"a", -5}}};
  // The master leads although the map would sort it last, and it is not repeated for its own entry
  // in the offsets.
  EXPECT_EQ(multicamAngleIds(setup), (std::vector<std::string>{"m", "a", "b"}));
}

TEST(ModelHelpers, SplittingACaptionLine) {
  using Words = std::vector<std::tuple<std::string, int64_t, int64_t>>;
  const auto wordsOf = [](const SharedList<CaptionWord>& words) {
    Words out;
    for (const auto& w : words) out.emplace_back(w.text, w.start, w.end);
    return out;
  };
  // Word times are relative to the start of the line, so the split at 1500 falls at 500 within the
  // words.
  const CaptionLine line{
      .id = "l",
      .start = 1000,
      .end = 2000,
      .words = SharedList<CaptionWord>{{.text = "one", .start = 0, .end = 300},
                                       {.text = "two", .start = 250, .end = 600},
                                       {.text = "three", .start = 600, .end = 1000}},
      .startOffset = 40,
      .endOffset = 30};
  const auto [first, second] = splitCaptionLine(line, 1500, "l2");
  // The outer offsets stay with the outer edges: 40 with the first half, 30 with the second. The
  // new edge at the split starts at 0.
  EXPECT_EQ(std::tuple(first.id, first.start, first.end, first.startOffset),
            std::tuple("l", 1000, 1500, 40));
  EXPECT_EQ(std::tuple(second.id, second.start, second.end, second.startOffset, second.endOffset),
            std::tuple("l2", 1500, 2000, 0, 30));
  // The word two runs across the split, so it stays in the first half with its end cut from 600 to
  // 500.
  EXPECT_EQ(wordsOf(first.words), (Words{{"one", 0, 300}, {"two", 250, 500}}));
  // Times are rebased to the new line: 600 - 500 = 100 and 1000 - 500 = 500.
  EXPECT_EQ(wordsOf(second.words), (Words{{"three", 100, 500}}));
  EXPECT_TRUE(first.translatedWords.empty() && second.translatedWords.empty());

  const CaptionLine single{
      .id = "s",
      .start = 0,
      .end = 1000,
      .words = SharedList<CaptionWord>{{.text = "word", .start = 100, .end = 900}}};
  const auto [a, b] = splitCaptionLine(single, 500, "s2");
  // A lone word that spans the split goes into both halves, since otherwise one of them would have
  // no text. Its 100..900 becomes 100..500 and, rebased by 500, 0..400.
  EXPECT_EQ(wordsOf(a.words), (Words{{"word", 100, 500}}));
  EXPECT_EQ(wordsOf(b.words), (Words{{"word", 0, 400}}));
}

}  // namespace
}  // namespace tandrel
