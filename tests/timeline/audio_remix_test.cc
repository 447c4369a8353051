/*
 * Checks how a remixed music clip maps source time to timeline time, and how a remix plan is
 * written into a clip through the editor. A plan is a list of source spans. The mapping test calls
 * its function directly, while the others open an editor on a composition with a music clip, act
 * on it and read it back by its id. The expected numbers rest on one rule: neighbouring pieces
 * overlap by 120 ms, so each piece but the last takes up 120 ms less than its span.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit_fixtures.h"
#include "timeline/beat_times.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/ops/audio_remix.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::audioOn;
using testing::seg;
using Times = std::vector<int64_t>;
using Pieces = std::vector<std::pair<int64_t, int64_t>>;

// The track id stays empty because the mapping test needs just the clip's times and never opens an
// editor.
AudioClip clipAt(int64_t start, int64_t duration, int64_t offset, Pieces pieces = {}) {
  AudioClip clip = audioOn("", "music", start, duration);
  clip.sourceOffset = offset;
  clip.remixPieces = std::move(pieces);
  return clip;
}

TEST(BeatTimesOnTimeline, MapsSourceBeatsThroughTheClip) {
  struct Case {
    const char* name;
    AudioClip clip;
    Times beats;
    Times expected;
  };
  // A plain clip covers a half-open source range: with offset 2000 and duration 3000, beat 2000
  // maps to 5000 and beat 4999 to 7999, while beat 5000 is left out.
  const std::vector<Case> cases{
      {"plain clip: beats inside offset .. offset + duration",
       clipAt(5000, 3000, 2000),
       {1500, 1999, 2000, 2500, 4999, 5000, 7000},
       {5000, 5500, 7999}},
      {"pieces: a repeated stretch sounds once per repetition",
       clipAt(1000, 10000, 0, {{0, 4000}, {2000, 4000}, {2000, 9000}}),
       {1000, 2500, 3950, 8000},
       // piece 1 plays 0..3880 from 1000; piece 2 2000..3880 from 4880;
       // piece 3 2000..9000 from 6760, cut by the clip's 10000 ms.
       {2000, 3500, 5380, 7260, 8710}},
      {"pieces: beats in the crossfade of a piece give nothing for it",
       clipAt(0, 5000, 0, {{0, 2000}, {1000, 4000}}),
       {1900, 3000},
       {2780, 3880}},
  };
  // In the last case piece 1 sounds up to 1880 of its 2000, so beat 1900 is heard in piece 2
  // alone, at 1880 + (1900 - 1000) = 2780.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(beatTimesOnTimeline(c.clip, c.beats), c.expected);
  }
}

ReelComposition musicAt(int64_t start, int64_t duration, int64_t fadeOut = 0) {
  ReelComposition composition;
  composition.tracks = {testing::trackOf("a1", TrackKind::audio)};
  AudioClip clip = audioOn("a1", "music", start, duration);
  clip.fadeOut = fadeOut;
  composition.audioClips = {clip};
  return composition;
}

TEST(AudioRemix, FitTargetRunsToTheEndOfTheRest) {
  struct Case {
    int64_t mainEnd;
    int64_t otherEnd;  // of another clip; 0 for none
    int64_t target;
  };
  // The music itself (10000 .. 14000) never counts.
  for (const Case& c : {Case{12500, 0, 2500}, Case{13000, 0, 3000}, Case{13000, 16000, 6000}}) {
    ReelComposition composition = musicAt(10000, 4000);
    if (c.otherEnd > 0) {
      composition.audioClips = {composition.audioClips[0],
                                audioOn("a1", "sfx", c.otherEnd - 500, 500)};
    }
    // The target counts from the music's start: a rest that ends at 16000 gives 16000 - 10000 =
    // 6000.
    const auto editor = testing::openEditor({seg("s", 0, c.mainEnd)}, composition);
    EXPECT_EQ(remixFitTargetMs(*editor, *currentAudioClip(*editor, "music")), c.target);
  }
}

TEST(AudioRemix, ApplyingAPlanKeepsEditsMadeMeanwhile) {
  struct Case {
    const char* name;
    int64_t fadeOut;
    Pieces plan;
    int64_t duration;
    int64_t offset;
    int64_t expectedFadeOut;
    Pieces pieces;
  };
  // The plan with a jump lasts 8000 - 120 + 26000 = 33880. It leaves a fade-out of 0 alone, unlike
  // the single cut.
  const std::vector<Case> cases{
      {"a cut gives a fade-out to a clip without one", 0, {{0, 20000}}, 20000, 0, 1500, {}},
      {"a cut keeps a fade-out of its own", 700, {{0, 20000}}, 20000, 0, 700, {}},
      {"jumps become pieces",
       0,
       {{0, 8000}, {4000, 30000}},
       33880,
       0,
       0,
       {{0, 8000}, {4000, 30000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto editor = testing::openEditor({seg("s", 0, 60000)}, musicAt(1000, 45000, c.fadeOut));
    // Made while the music was analysed: stays.
    AudioClip louder = *currentAudioClip(*editor, "music");
    louder.volume = 0.4;
    updateAudioClip(*editor, louder);
    // Counted after the volume edit, so the last check shows that the plan itself adds exactly one
    // undo step.
    const size_t steps = editor->undoCount();
    ASSERT_TRUE(applyRemixPlan(*editor, "music", c.plan));
    const AudioClip clip = *currentAudioClip(*editor, "music");
    EXPECT_EQ(clip.duration, c.duration);
    EXPECT_EQ(clip.sourceOffset, c.offset);
    EXPECT_EQ(clip.fadeOut, c.expectedFadeOut);
    EXPECT_EQ(std::vector(clip.remixPieces.begin(), clip.remixPieces.end()), c.pieces);
    EXPECT_EQ(clip.volume, 0.4);
    EXPECT_EQ(clip.start, 1000);
    EXPECT_EQ(editor->undoCount(), steps + 1);
  }
}

TEST(AudioRemix, ResetAndMissingClips) {
  const auto editor = testing::openEditor({seg("s", 0, 60000)}, musicAt(0, 45000));
  // This plan lasts 6000 - 120 + 26000 = 31880. Reset drops the pieces but keeps that length, and
  // the clip then starts at the first piece's 2000.
  ASSERT_TRUE(applyRemixPlan(*editor, "music", {{2000, 8000}, {4000, 30000}}));
  const size_t steps = editor->undoCount();
  ASSERT_TRUE(resetRemix(*editor, "music"));
  const AudioClip clip = *currentAudioClip(*editor, "music");
  EXPECT_EQ(clip.sourceOffset, 2000);
  EXPECT_TRUE(clip.remixPieces.empty());
  EXPECT_EQ(clip.duration, 31880);
  EXPECT_EQ(editor->undoCount(), steps + 1);
  EXPECT_FALSE(resetRemix(*editor, "music"));  // nothing left to reset
  EXPECT_FALSE(applyRemixPlan(*editor, "gone", {{0, 1000}}));
  EXPECT_FALSE(applyRemixPlan(*editor, "music", {}));
  // The three refused calls must leave no undo step behind.
  EXPECT_EQ(editor->undoCount(), steps + 1);
}

}  // namespace
}  // namespace tandrel
