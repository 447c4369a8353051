/*
 * Builds small compositions and checks what computeMixerLevels reports for them: which track keys
 * appear, in which order, and the stereo peak and RMS of the master. Each table case edits an
 * empty composition, and levelsAt then computes the layout and hands every path the same
 * full-scale envelope. Differences between cases therefore come from volume, fade, pan, mute, solo
 * and timing, not from the audio. The solo cases pass the edited composition through
 * playbackComposition before the levels are computed.
 */
#include "timeline/mixer_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "timeline/playback_composition.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

// Every source is a flat envelope at full scale: peak 1.0 and an RMS of
// 1/√2 before gains.
const WaveformData kLoud{50, std::vector<uint8_t>(500, 255)};
constexpr double kLoudRms = 0.7071067811865476;

// Every id resolves to a path, so a track missing from the result was never dropped for want of a
// file.
const AssetPathLookup kMixerPaths = [](const std::string& id) -> std::optional<std::string> {
  return "/m/" + id;
};

// With withMain the reel holds one 5000 ms clip, otherwise it has no segments and the main
// sequence cannot sound. The envelope callback returns a pointer to the namespace-level kLoud,
// which outlives the call.
MixerLevels levelsAt(const ReelComposition& composition, int64_t t, bool withMain = false) {
  const Reel reel = withMain ? reelOf({seg("a", 0, 5000, SegmentType::clip, "A")}) : reelOf({});
  const auto layout = TimelineLayout::compute(reel, composition);
  return computeMixerLevels(composition, kMixerPaths, t, layout,
                            [](const std::string&) { return &kLoud; });
}

// The clip covers 0 to 4000, so the time 1000 used by the tests falls inside it.
AudioClip loudClip(std::string id, std::string track, double volume = 1) {
  return {.id = std::move(id),
          .path = "/a",
          .role = AudioRole::sfx,
          .trackId = std::move(track),
          .start = 0,
          .duration = 4000,
          .volume = volume};
}

TEST(MixerLevels, SumsWhatSoundsPerTrack) {
  struct Case {
    const char* name;
    std::function<void(ReelComposition&)> edit;
    bool withMain;
    std::vector<std::string> keys;
    StereoLevel master;
  };
  // Volume scales RMS linearly, just as it scales the peak: 0.7071 * 0.5 is about 0.3536.
  const double halfRms = kLoudRms * 0.5;
  const std::vector<Case> cases = {
      {"nothing audible", [](ReelComposition&) {}, false, {}, StereoLevel::silent},
      {"two clips at peak 0.5 on one track: peaks add, RMS by power",
       [](ReelComposition& c) {
         // Peaks add to 0.5 + 0.5 = 1.0, while RMS values combine as the root of summed squares:
         // sqrt(0.3536² + 0.3536²) = 0.5.
         c.audioClips = std::vector<AudioClip>{loudClip("x", "a1", 0.5), loudClip("y", "a1", 0.5)};
       },
       false,
       {"a1"},
       {1.0, 1.0, halfRms * std::sqrt(2.0), halfRms * std::sqrt(2.0)}},
      {"a track panned hard left",
       [](ReelComposition& c) {
         // Hard left empties the right channel but does not boost the left, which stays at the 0.5
         // a centred clip gives.
         c.tracks = std::vector<Track>{{.id = "a1", .kind = TrackKind::audio, .pan = -1}};
         c.audioClips = std::vector<AudioClip>{loudClip("x", "a1", 0.5)};
       },
       false,
       {"a1"},
       {0.5, 0, halfRms, 0}},
      {"a clip faded to 0 at the time",
       [](ReelComposition& c) {
         AudioClip clip = loudClip("x", "a1");
         // The single keyframe at 0 still holds its value at 1000. A gain of zero leaves no key
         // for the track at all, not a key with a silent level.
         clip.volumeKeyframes = std::vector<VolumeKeyframe>{{0, 0.0}};
         c.audioClips = std::vector<AudioClip>{clip};
       },
       false,
       {},
       StereoLevel::silent},
      {"an overlay video with its sound off, soloed",
       [](ReelComposition& c) {
         // The solo still takes the main sequence out although the soloed track itself makes no
         // sound, so the result is empty.
         c.tracks = std::vector<Track>{{.id = "v1", .kind = TrackKind::video, .solo = true}};
         c.videos = std::vector<VideoClip>{{.id = "o",
                                            .trackId = "v1",
                                            .path = "/o",
                                            .start = 0,
                                            .duration = 4000,
                                            .keepAudio = false}};
         // playbackComposition returns an optional; when it is empty, the composition is used as
         // it stands.
         c = playbackComposition(c).value_or(c);
       },
       true,
       {},
       StereoLevel::silent},
      {"the main sequence",
       [](ReelComposition&) {},
       true,
       {"__main__"},
       {1.0, 1.0, kLoudRms, kLoudRms}},
      {"the main sequence muted",
       [](ReelComposition& c) { c.mainTrack.muted = true; },
       true,
       {},
       StereoLevel::silent},
      {"a soloed audio track silences the main sequence",
       [](ReelComposition& c) {
         c.tracks = std::vector<Track>{{.id = "a1", .kind = TrackKind::audio, .solo = true}};
         c.audioClips = std::vector<AudioClip>{loudClip("x", "a1", 0.5)};
         c = playbackComposition(c).value_or(c);
       },
       true,
       {"a1"},
       {0.5, 0.5, halfRms, halfRms}},
      {"an overlay video and a clip: keys in order of first sound",
       [](ReelComposition& c) {
         // The tracks list a1 before v1, yet v1 is expected first. The order follows neither the
         // track list nor the alphabet: overlay videos are summed before audio clips.
         c.tracks = std::vector<Track>{{.id = "a1", .kind = TrackKind::audio},
                                       {.id = "v1", .kind = TrackKind::video}};
         c.audioClips = std::vector<AudioClip>{loudClip("x", "a1", 0.25)};
         c.videos = std::vector<VideoClip>{{.id = "o",
                                            .trackId = "v1",
                                            .path = "/o",
                                            .start = 0,
                                            .duration = 4000,
                                            .volume = 0.25}};
       },
       false,
       {"v1", "a1"},
       {0.5, 0.5, kLoudRms * 0.25 * std::sqrt(2.0), kLoudRms * 0.25 * std::sqrt(2.0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition;
    c.edit(composition);
    const MixerLevels levels = levelsAt(composition, 1000, c.withMain);
    std::vector<std::string> keys;
    for (const auto& [key, level] : levels.byTrack) keys.push_back(key);
    // Comparing vectors checks the order of the keys as well as their presence.
    EXPECT_EQ(keys, c.keys);
    // A tolerance is needed because the expected RMS values go through square roots and rounding.
    EXPECT_NEAR(levels.master.peakLeft, c.master.peakLeft, 1e-9);
    EXPECT_NEAR(levels.master.peakRight, c.master.peakRight, 1e-9);
    EXPECT_NEAR(levels.master.rmsLeft, c.master.rmsLeft, 1e-9);
    EXPECT_NEAR(levels.master.rmsRight, c.master.rmsRight, 1e-9);
  }
}

TEST(MixerLevels, MissingEnvelopesAndDisabledClipsAddNothing) {
  ReelComposition composition;
  AudioClip off = loudClip("off", "a1");
  off.disabled = true;
  composition.audioClips = std::vector<AudioClip>{off, loudClip("x", "a2")};
  const auto layout = TimelineLayout::compute(reelOf({}), composition);
  const MixerLevels levels =
      computeMixerLevels(composition, kMixerPaths, 1000, layout,
                         [](const std::string&) -> const WaveformData* { return nullptr; });
  // With a null envelope for every path, even the enabled clip on a2 leaves no key, so the result
  // equals a default value.
  EXPECT_EQ(levels, MixerLevels{});
  // The same composition with envelopes present yields one entry, for a2. This shows that the
  // disabled flag alone keeps a1 out.
  EXPECT_EQ(levelsAt(composition, 1000).byTrack.size(), 1u);
  // Asking for a track without an entry gives silence, so a caller need not check for the key
  // first.
  EXPECT_EQ(levelsAt(composition, 1000).of("a1"), StereoLevel::silent);
}

}  // namespace
}  // namespace tandrel
