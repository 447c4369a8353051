/*
 * Checks the sound side of the timeline: how loud a clip is at a moment, which source time it
 * plays, what the main track sounds like, and when speech is present. The pure functions are run
 * over tables of cases; those that depend on segment positions first build a composition and a
 * reel and compute a TimelineLayout from both. Asset paths and waveforms come from small lookup
 * functions, so no media file is read. The last tests make clips from library sounds and follow
 * them through the controller's selection and undo steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/waveform_data.h"
#include "timeline/audio_levels.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::reelOf;
using testing::seg;
using testing::withSettings;

TEST(AudioLevels, GainAt) {
  // The clip covers 1000 up to but not including 2000, so it is silent at 999 and at 2000. Fades
  // are linear: 50 of 200 ms and 100 of 400 ms both give a quarter of the volume, 0.2.
  const AudioClip faded{
      .start = 1000, .duration = 1000, .volume = 0.8, .fadeIn = 200, .fadeOut = 400};
  const AudioClip music{.role = AudioRole::music, .start = 0, .duration = 1000};
  // The volume of 2.5 comes out as 2, the upper limit of the gain.
  const AudioClip loud{.role = AudioRole::sfx, .start = 0, .duration = 1000, .volume = 2.5};
  const AudioMixSettings ducking{.ducking = true};
  const AudioMixSettings plain{};
  struct Case {
    const char* name;
    // References to the locals above, which must outlive the table.
    const AudioClip& clip;
    int64_t t;
    const AudioMixSettings& mix;
    bool speech;
    double expected;
  };
  const std::vector<Case> cases = {
      {"before the clip", faded, 999, plain, false, 0},
      {"at its end", faded, 2000, plain, false, 0},
      {"50 ms into a 200 ms fade in", faded, 1050, plain, false, 0.8 * 0.25},
      {"100 ms before the end of a 400 ms fade out", faded, 1900, plain, false, 0.8 * 0.25},
      {"music under speech, ducking on", music, 500, ducking, true, std::pow(10, -9.0 / 20)},
      {"music under speech, ducking off", music, 500, plain, true, 1},
      {"music without speech", music, 500, ducking, false, 1},
      {"a sound effect is never ducked", loud, 500, ducking, true, 2},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(gainAt(c.clip, c.t, c.mix, c.speech), c.expected, 1e-9) << c.name;
  }
  // Pins the 9 dB reduction as a plain number, independent of the formula in the table.
  EXPECT_NEAR(gainAt(music, 500, ducking, true), 0.355, 0.001);
}

TEST(AudioLevels, VolumeEnvelope) {
  const AudioClip none{};
  const AudioClip ramp{.volumeKeyframes = {{0, 1.0}, {1000, 0.0}}};
  // Two keys share the time 500, which makes a jump: 499 is still on the ramp from 0.2 to 0.4, at
  // 0.2 + 0.2 × 399 / 400 = 0.3995, while 500 already takes the later key's 0.9. Before the first
  // key its level holds, and after the last key that one's; a clip without keys is at 1.
  const AudioClip step{.volumeKeyframes = {{100, 0.2}, {500, 0.4}, {500, 0.9}, {800, 0.9}}};
  const std::vector<std::tuple<const AudioClip*, int64_t, double>> cases = {
      {&none, 300, 1},   {&ramp, -5, 1},       {&ramp, 500, 0.5},
      {&ramp, 2000, 0},  {&step, 0, 0.2},      {&step, 300, 0.3},
      {&step, 500, 0.9}, {&step, 499, 0.3995}, {&step, 600, 0.9},
  };
  for (const auto& [clip, u, level] : cases) {
    EXPECT_NEAR(volumeEnvelopeAt(*clip, u), level, 1e-9) << u;
  }
}

TEST(AudioLevels, SourceTimeThroughRemixPieces) {
  // Times outside the clip are held to its ends: 500 gives the offset 300, and 9000 gives 300 +
  // 5000 = 5300.
  const AudioClip plain{.start = 1000, .duration = 5000, .sourceOffset = 300};
  // The second piece takes over 4880 ms into the clip, 120 ms before the first piece's 5000 are
  // used up, so 5880 maps to 20000. At 17000 the clip is 16000 ms in, 11120 past the change, hence
  // 31120. The large sourceOffset shows that it is ignored when there are pieces.
  const AudioClip remix{.remixPieces = {{0, 5000}, {20000, 30000}},
                        .start = 1000,
                        .duration = 20000,
                        .sourceOffset = 99999};
  const std::vector<std::tuple<const AudioClip*, int64_t, int64_t>> cases = {
      {&plain, 500, 300},   {&plain, 2000, 1300},  {&plain, 9000, 5300},   {&remix, 5000, 4000},
      {&remix, 5879, 4879}, {&remix, 5880, 20000}, {&remix, 17000, 31120},
  };
  for (const auto& [clip, t, source] : cases) {
    EXPECT_EQ(sourceTimeAt(*clip, t), source) << t;
  }
}

// Main sounds get paths under /m/, which keeps them apart from the voice-over's /vo in the
// waveform lookup below.
const AssetPathLookup kPaths = [](const std::string& id) -> std::optional<std::string> {
  if (id == "nopath") return std::nullopt;
  return "/m/" + id;
};

TEST(AudioLevels, MainAudioAt) {
  struct Case {
    const char* name;
    int64_t t;
    // Applied to the shared base composition before the layout is computed, so a case states only
    // what differs.
    std::function<void(ReelComposition&)> edit;
    std::optional<MainAudioSample> expected;
  };
  auto none = [](ReelComposition&) {};
  // a: source 1000..2000 at 0..1000 with a hold of 500 (to 1500); gap of
  // 500; b: source 0..1000 at 2000..3000.
  const std::vector<Case> cases = {
      {"inside a", 400, none, MainAudioSample{"/m/A", 1400, 0.5}},
      {"inside the hold", 1200, none, std::nullopt},
      {"inside the gap", 1700, none, std::nullopt},
      {"inside b", 2100, none, MainAudioSample{"/m/B", 100, 1}},
      {"after the main sequence", 3000, none, std::nullopt},
      {"main track muted", 400, [](ReelComposition& c) { c.mainTrack.muted = true; }, std::nullopt},
      {"main sound muted in the mix", 400, [](ReelComposition& c) { c.audioMix.muteMain = true; },
       std::nullopt},
      {"mix volume", 2100, [](ReelComposition& c) { c.audioMix.mainVolume = 0.5; },
       MainAudioSample{"/m/B", 100, 0.5}},
      {"a reversed segment", 2100,
       [](ReelComposition& c) { c = withSettings(c, "b", [](auto& s) { s.reversed = true; }); },
       MainAudioSample{"/m/B", 900, 1}},
      {"a speed curve", 2100,
       [](ReelComposition& c) {
         c = withSettings(c, "b", [](auto& s) { s.speedCurve = SpeedCurve::montage; });
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition = withSettings({}, "a", [](SegmentSettings& s) {
      s.holdMs = 500;
      s.volume = 0.5;
    });
    // The key is the segment that follows the gap: b starts at 1000 + 500 hold + 500 gap = 2000.
    composition.gaps = std::map<std::string, int64_t>{{"b", 500}};
    c.edit(composition);
    const Reel reel = reelOf(
        {seg("a", 1000, 2000, SegmentType::clip, "A"), seg("b", 0, 1000, SegmentType::clip, "B")});
    const auto layout = TimelineLayout::compute(reel, composition);
    EXPECT_EQ(mainAudioAt(composition, layout, c.t, kPaths), c.expected);
  }
}

// The 400 ms transition pulls b back to 600, so both segments cover 600 to 1000. There a alone is
// heard; at 1000, b takes over 400 ms into its source and not at its beginning.
TEST(AudioLevels, DuringATransitionTheOutgoingSegmentSounds) {
  const auto composition = withSettings({}, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.transitionMs = 400;
  });
  const Reel reel = reelOf(
      {seg("a", 0, 1000, SegmentType::clip, "A"), seg("b", 0, 1000, SegmentType::clip, "B")});
  const auto layout = TimelineLayout::compute(reel, composition);
  EXPECT_EQ(mainAudioAt(composition, layout, 700, kPaths), (MainAudioSample{"/m/A", 700, 1}));
  EXPECT_EQ(mainAudioAt(composition, layout, 1000, kPaths), (MainAudioSample{"/m/B", 400, 1}));
}

TEST(AudioLevels, WaveformLevelAround) {
  // 10 peaks per second: one peak per 100 ms.
  const WaveformData full{10, std::vector<uint8_t>(20, 255)};
  const WaveformData half{10, {255, 0, 255, 0}};
  const WaveformData empty{10, {}};
  // One over the square root of two, the RMS level of a sine wave whose peak is 1; a full peak of
  // 255 counts as such a wave.
  const double s = 0.7071067811865476;
  EXPECT_NEAR(waveformLevelAround(full, 500, 420), s, 1e-12);
  // The window of 400 ms around 200 covers the four peaks. Half of them are zero, so the mean
  // square halves and the level falls by the square root of 0.5.
  EXPECT_NEAR(waveformLevelAround(half, 200, 400), s * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(waveformLevelAround(half, -100, 400), s, 1e-12);  // index 0 only
  // The window ends before the first peak, and no peaks means level 0, as for the empty waveform.
  EXPECT_EQ(waveformLevelAround(half, -1000, 400), 0);
  EXPECT_EQ(waveformLevelAround(empty, 100, 400), 0);
  // Window ends computed in doubles land one peak off for these rates:
  // 9 pps at 3210 ms starts at peak 27 (not 26), 17 pps at 2790 ms ends
  // before peak 51 (not 52). The loud peak just outside stays out.
  struct Case {
    int pps;
    int64_t centre;
    std::size_t loud;
  };
  // With 420 ms around 3210 the window starts at 3000, and 3000 × 9 / 1000 is exactly 27, the
  // first peak inside. Around 2790 it ends at 3000, and 3000 × 17 / 1000 is exactly 51, the first
  // peak outside.
  for (const Case& c : {Case{9, 3210, 26}, Case{17, 2790, 51}}) {
    std::vector<uint8_t> peaks(60, 0);
    peaks[c.loud] = 255;
    EXPECT_EQ(waveformLevelAround(WaveformData{c.pps, peaks}, c.centre, 420), 0) << c.pps;
    peaks[c.loud] = 0;
    // The peak just inside the same edge must count, so a window that is too narrow fails as well.
    peaks[c.pps == 9 ? 27 : 50] = 255;
    EXPECT_GT(waveformLevelAround(WaveformData{c.pps, peaks}, c.centre, 420), 0) << c.pps;
  }
}

TEST(AudioLevels, VoiceActivity) {
  const WaveformData speech{10, std::vector<uint8_t>(100, 200)};
  const WaveformData silence{10, std::vector<uint8_t>(100, 0)};
  const WaveformData nothing{10, {}};
  struct Case {
    const char* name;
    const WaveformData* mainWave;
    const WaveformData* voiceWave;
    bool voiceTrackMuted;
    bool expected;
  };
  // Either source alone is enough for speech. A missing waveform, one without peaks and a muted
  // voice-over track all count as silence.
  const std::vector<Case> cases = {
      {"speech in the main sound", &speech, nullptr, false, true},
      {"silent main sound", &silence, nullptr, false, false},
      {"a voice-over over silence", &silence, &speech, false, true},
      {"only a muted voice-over track", nullptr, &speech, true, false},
      {"a waveform without peaks", &nothing, &nothing, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    composition.tracks =
        std::vector<Track>{{.id = "vo", .kind = TrackKind::audio, .muted = c.voiceTrackMuted}};
    composition.audioClips = std::vector<AudioClip>{{.id = "take",
                                                     .path = "/vo",
                                                     .role = AudioRole::voiceOver,
                                                     .trackId = "vo",
                                                     .start = 0,
                                                     .duration = 5000}};
    const Reel reel = reelOf({seg("a", 0, 5000, SegmentType::clip, "A")});
    const auto layout = TimelineLayout::compute(reel, composition);
    // Tells the two sources apart by path alone; a null pointer stands for a sound without a
    // waveform.
    const WaveformLookup waves = [&](const std::string& path) -> const WaveformData* {
      return path == "/vo" ? c.voiceWave : c.mainWave;
    };
    EXPECT_EQ(isVoiceActiveAt(composition, kPaths, 1000, layout, waves), c.expected);
  }
}

TEST(AudioClips, LibrarySoundsBecomeClips) {
  struct Case {
    const char* name;
    int64_t soundMs;
    AudioRole role;
    int64_t timelineEnd;
    int64_t start, duration, fadeIn, fadeOut;
  };
  // Music starts at 0 whatever the insertion time and is cut to the timeline's end, but lasts at
  // least 1000 ms, even on a timeline of 400. A sound length of 0 means unknown: music then fills
  // the timeline, and an effect gets 3000 ms. Other roles start at the insertion time, here 7000,
  // and have no fades.
  const std::vector<Case> cases = {
      {"long music spans the reel", 90000, AudioRole::music, 30000, 0, 30000, 500, 1500},
      {"short music keeps its length", 20000, AudioRole::music, 30000, 0, 20000, 500, 1500},
      {"music of unknown length", 0, AudioRole::music, 30000, 0, 30000, 500, 1500},
      {"music on a timeline shorter than a second", 5000, AudioRole::music, 400, 0, 1000, 500,
       1500},
      {"a sound effect of unknown length", 0, AudioRole::sfx, 30000, 7000, 3000, 0, 0},
      {"a voice-over", 4200, AudioRole::voiceOver, 30000, 7000, 4200, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioClip clip =
        audioClipFromLibrary("id", {"/lib/x.mp3", "X", c.soundMs}, c.role, 7000, c.timelineEnd);
    EXPECT_EQ(std::tuple(clip.start, clip.duration, clip.fadeIn, clip.fadeOut),
              std::tuple(c.start, c.duration, c.fadeIn, c.fadeOut));
    EXPECT_EQ(std::tuple(clip.id, clip.path, clip.label, clip.role, clip.sourceOffset),
              std::tuple("id", "/lib/x.mp3", "X", c.role, int64_t(0)));
  }
}

TEST(AudioClips, AddingAndUpdatingCommitsAndSelects) {
  auto controller = makeController({seg("a", 0, 30000)});
  const SnapshotPtr opened = controller->currentSnapshot();
  const SelectedItem added =
      addLibraryAudioClip(*controller, 2000, {"/lib/song.mp3", "Song", 90000}, AudioRole::music);
  EXPECT_EQ(controller->primarySelection(), added);
  ASSERT_EQ(controller->composition().audioClips.size(), 1u);
  // A copy, so changing it has no effect on the composition until updateAudioClip commits it.
  AudioClip clip = controller->composition().audioClips[0];
  EXPECT_EQ(clip.duration, 30000);
  EXPECT_FALSE(clip.trackId.empty());  // on the default music track

  clip.volume = 0.3;
  updateAudioClip(*controller, clip, "volume");
  clip.volume = 0.4;
  updateAudioClip(*controller, clip, "volume");
  EXPECT_EQ(controller->composition().audioClips[0].volume, 0.4);
  // One step for adding the clip and one for both volume changes: successive updates with the same
  // "volume" key merge, so dragging a slider can be undone at once.
  EXPECT_EQ(controller->undoCount(), 2u);

  const SelectedItem take = addVoiceOverClip(*controller, 1500, {"/takes/1.wav", "Take 1", 0});
  EXPECT_EQ(controller->composition().audioClips[1].id, *take.id);
  EXPECT_EQ(controller->composition().audioClips[1].role, AudioRole::voiceOver);
  // The take's length is given as 0, unknown, so it falls back to 3000 ms.
  EXPECT_EQ(controller->composition().audioClips[1].duration, 3000);
  // Three steps are on the stack: the added music, the merged volume change and the voice-over.
  // Undoing them must restore the opened state, which is compared by content and not by pointer.
  for (int i = 0; i < 3; ++i) controller->undo();
  EXPECT_EQ(*controller->currentSnapshot(), *opened);
}

}  // namespace
}  // namespace tandrel
