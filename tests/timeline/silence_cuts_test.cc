/*
 * Checks how cuts worked out on an earlier reel are applied to the editor's current state, and how
 * filler words are cut from a reel. The first tests take a snapshot, build the cut reel from it by
 * hand, and pass the current snapshot together with the reels before and after the cut. The result
 * is a new snapshot to commit, or nothing when there is no change. The filler word test works on a
 * plain reel and feeds the word ranges through a callback.
 */
#include "timeline/silence_cuts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::reelOf;
using testing::seg;
using testing::segmentIds;
using testing::withSettings;

// The reel of a cut: each listed segment followed by its new pieces.
Reel cutOf(const Reel& before, const std::map<std::string, std::vector<MsRange>>& pieces) {
  std::vector<ReelSegment> list;
  for (const ReelSegment& s : before.segments) {
    const auto found = pieces.find(s.id);
    if (found == pieces.end()) {
      list.push_back(s);
      continue;
    }
    // The first piece keeps the segment's id, so settings stored under it still apply; later ones
    // get -2, -3 and so on. Three ranges for a give a, a-2 and a-3. An entry with an empty list
    // would drop the segment altogether.
    int n = 0;
    for (const MsRange& r : found->second) {
      ReelSegment piece = s;
      piece.id = n++ == 0 ? s.id : s.id + "-" + std::to_string(n);
      piece.startMs = r.start;
      piece.endMs = r.end;
      list.push_back(piece);
    }
  }
  return before.withSegments(list);
}

// Gives a settings that must be copied to every piece (volume, brightness, voice, speed) along
// with ones that belong to one end or to a stretch of time (hold, transition, keyframes), so a
// split that treats them all alike fails.
ReelComposition styled() {
  ReelComposition c;
  c = withSettings(c, "a", [](SegmentSettings& s) {
    s.volume = 0.4;
    s.brightness = 0.2;
    s.voiceEffect = VoiceEffect{VoicePreset::robot, 0.8};
    s.speed = 1.5;
    s.holdMs = 700;
    s.transition = TransitionType::fade;
    s.keyframes =
        KeyframeList(std::vector<Keyframe>{{0, 0, 0, 1, 1, 0, {}}, {4000, 0.4, 0, 1, 1, 0, {}}});
  });
  return c;
}

TEST(SilenceCuts, PiecesKeepTheSegmentsSettingsAndOneUndoRestores) {
  auto controller = makeController({seg("a", 0, 4000), seg("b", 0, 1000)}, styled());
  const EditorSnapshot start = controller->current();
  const Reel after = cutOf(start.reel, {{"a", {{0, 1000}, {2000, 3000}, {3500, 4000}}}});

  // Nothing has been edited since the snapshot, so the current reel equals the one the cut was
  // made from and every piece can be applied.
  const auto next = applySegmentPieces(controller->current(), start.reel, after);
  ASSERT_TRUE(next.has_value());
  controller->commitSnapshot(*next);
  EXPECT_EQ(segmentIds(*controller), (std::vector<std::string>{"a", "a-2", "a-3", "b"}));
  const auto& c = controller->composition();
  const std::vector<std::string> pieces = {"a", "a-2", "a-3"};
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(pieces[i]);
    const SegmentSettings& s = c.segmentSettings(pieces[i]);
    EXPECT_EQ(s.volume, 0.4);
    EXPECT_EQ(s.brightness, 0.2);
    EXPECT_EQ(s.voiceEffect, (VoiceEffect{VoicePreset::robot, 0.8}));
    EXPECT_EQ(s.speed, 1.5);
    // The freeze stays at the end, the incoming transition at the start.
    EXPECT_EQ(s.holdMs, i == 2 ? 700 : 0);
    EXPECT_EQ(s.transition, i == 0 ? TransitionType::fade : TransitionType::cut);
  }
  // Keyframes are split at the cuts: each piece holds its own stretch.
  const auto middle = c.segmentSettings("a-2").keyframes.toVector();
  ASSERT_EQ(middle.size(), 2u);
  // Keyframe times stay on the segment's source scale and are not reset to the piece's start: the
  // piece 2000 to 3000 gets keys at exactly those times.
  EXPECT_EQ(middle.front().time, 2000);
  // A new key is interpolated at the cut: x runs from 0 to 0.4 over 4000 ms, so at 2000 it is 0.2.
  EXPECT_NEAR(middle.front().x, 0.2, 1e-9);
  EXPECT_EQ(middle.back().time, 3000);

  controller->undo();
  // The whole snapshot is compared, so settings left behind for a-2 or a-3 would show up here.
  EXPECT_EQ(controller->current(), start);
}

TEST(SilenceCuts, EditsMadeDuringTheRunSurvive) {
  auto controller = makeController({seg("a", 0, 4000), seg("b", 0, 4000), seg("c", 0, 4000)});
  const EditorSnapshot start = controller->current();
  const Reel after = cutOf(start.reel, {{"a", {{0, 1000}, {2000, 4000}}},
                                        {"b", {{0, 1000}, {2000, 4000}}},
                                        {"c", {{0, 1000}, {2000, 4000}}}});
  // Meanwhile: "a" is trimmed, "b" is reversed, and an audio clip is added.
  EditorSnapshot now = start;
  std::vector<ReelSegment> list = start.reel.segments.toVector();
  // The segment now differs from the one the cut was based on, so its pieces no longer fit and it
  // has to stay whole.
  list[0].endMs = 3500;
  now.reel = start.reel.withSegments(list);
  // The reel entry of b is untouched; the change is in its settings. The call below gets the old
  // reel but no old settings, so b can be recognised only by its present state.
  now.composition =
      withSettings(now.composition, "b", [](SegmentSettings& s) { s.reversed = true; });
  AudioClip clip;
  clip.id = "music";
  clip.duration = 1000;
  now.composition.audioClips = SharedList<AudioClip>(std::vector<AudioClip>{clip});
  controller->commitSnapshot(now);

  const auto next = applySegmentPieces(controller->current(), start.reel, after);
  ASSERT_TRUE(next.has_value());
  std::vector<std::string> ids;
  for (const auto& s : next->reel.segments) ids.push_back(s.id);
  // Only c is cut. One segment that has to be skipped does not hold back the others.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "c-2"}));
  EXPECT_EQ(next->reel.segments.toVector()[0].endMs, 3500);
  EXPECT_EQ(next->composition.audioClips.size(), 1u);
  EXPECT_TRUE(next->composition.segmentSettings("b").reversed);

  // A cut that changed nothing commits nothing.
  EXPECT_FALSE(applySegmentPieces(controller->current(), start.reel, start.reel).has_value());
}

TEST(SilenceCuts, FillerWordsAreCutWithoutMarginAndCounted) {
  // Three segments share the asset talk but show different parts of it. Word ranges are in source
  // time, so 1000 to 1400 falls in a and r, and 7000 to 7300 falls in b.
  const Reel reel = reelOf({seg("a", 0, 5000, SegmentType::clip, "talk"),
                            seg("b", 6000, 9000, SegmentType::clip, "talk"),
                            seg("r", 0, 5000, SegmentType::clip, "talk"),
                            seg("q", 0, 3000, SegmentType::clip, "quiet")});
  int asked = 0;
  const auto cut =
      cutFillerWordsFromReel(reel,
                             [&](const std::string& asset) -> std::vector<SourceRange> {
                               ++asked;
                               if (asset != "talk") return {};
                               // "Um," inside a, "uh" inside b, one across b's start counted
                               // nowhere.
                               return {{1000, 1400}, {5900, 6100}, {7000, 7300}};
                             },
                             {"r"});
  // One question for talk and one for quiet: the answer is reused for further segments of the same
  // asset.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(cut.count, 2);
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& s : cut.reel.segments) spans.emplace_back(s.startMs, s.endMs);
  // The cuts follow the word bounds exactly. The word from 5900 to 6100 crosses the start of b, so
  // b begins at 6100 although that word is not in the count. The id r was passed as an exception
  // and keeps 0 to 5000 whole.
  EXPECT_EQ(spans, (std::vector<std::pair<int64_t, int64_t>>{
                       {0, 1000}, {1400, 5000}, {6100, 7000}, {7300, 9000}, {0, 5000}, {0, 3000}}));
}

}  // namespace
}  // namespace tandrel
