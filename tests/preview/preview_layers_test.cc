/*
 * Checks how the editor's state at a given time becomes a plan of sounds and layers, and how that
 * plan reaches the players. Most tests build a ReelComposition, put it in an EditorPlaybackFixture
 * and read planAt(): the main player's sound, the video layers and the audio clips. Two tests
 * follow the shared layer lists through commits, overrides and asset changes, comparing pointers
 * to see whether the lists were made again. The last ones call syncPreviewLayers(), first with
 * recorded runs and then with real player classes on fake media, where a second call must send
 * nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/voice_filters.h"
#include "audio/waveform_data.h"
#include "editor_playback_fixture.h"
#include "fake_media_player.h"
#include "preview/audio_clip_players.h"
#include "preview/preview_player.h"
#include "preview/video_layer_players.h"
#include "support/test_support.h"
#include "task_outcome.h"
#include "timeline/ops/split_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::EditorPlaybackFixture;
using testing::idsOf;
using testing::seg;
using testing::withSettings;

const VoiceEffect kRobot{VoicePreset::robot, 0.5};

// Returns null when the plan has no such clip. The pointer leads into the plan's own list, so it
// is valid only while something keeps that list alive.
const AudioClip* clipWithId(const AudioLayerRequest& audio, const std::string& id) {
  const auto& items = audio.clips->items;
  const auto found =
      std::find_if(items.begin(), items.end(), [&](const AudioClip& c) { return c.id == id; });
  return found == items.end() ? nullptr : &*found;
}

// The 10 s length outlasts the reels of these tests, so the clip sounds at each time they ask for.
// Without a trackId the clip belongs to no track and takes no mute or pan from one.
AudioClip musicClip(std::string id, std::string trackId = {}) {
  AudioClip clip;
  clip.id = std::move(id);
  clip.path = "/m/music.mp3";
  clip.role = AudioRole::music;
  clip.trackId = std::move(trackId);
  clip.duration = 10000;
  return clip;
}

VideoClip videoClip(std::string id, std::string trackId = {}) {
  VideoClip clip;
  clip.id = std::move(id);
  clip.trackId = std::move(trackId);
  // Built from clip.id because id has already been moved from. The path follows the id, so a test
  // can tell from "/m/v1.mp4" which clip a layer plays.
  clip.path = "/m/" + clip.id + ".mp4";
  clip.duration = 2000;
  return clip;
}

Track trackOf(std::string id, TrackKind kind) {
  Track track;
  track.id = std::move(id);
  track.kind = kind;
  return track;
}

// A segment's effect can be heard in two ways: from a separate clip named "voice:" plus the
// segment id, with the main player silent, or live on the main player. The separate clip needs an
// asset with sound and normal speed; the other two cases each break one of these conditions.
TEST(PreviewLayers, AVoiceEffectPlaysLiveUnlessAVoiceClipPlaysTheSegment) {
  struct Case {
    std::string name;
    bool assetHasAudio;
    double speed;
    bool voiceClip;
  };
  for (const Case& c : std::vector<Case>{{"voice clip", true, 1, true},
                                         {"no sound of its own", false, 1, false},
                                         {"faster", true, 2, false}}) {
    SCOPED_TRACE(c.name);
    ReelComposition comp = withSettings({}, "s1", [&](SegmentSettings& s) {
      s.voiceEffect = kRobot;
      s.speed = c.speed;
    });
    comp.mainTrack.pan = -0.5;
    EditorPlaybackFixture f(
        {seg("s1", 500, 2500, SegmentType::clip, "a"), seg("s2", 0, 1000, SegmentType::clip, "b")},
        comp);
    // This comes after the fixture is built and replaces its asset "a", so the case decides
    // whether the file has sound.
    f.setAsset(testing::assetOf("a", "/m/a.mp4", c.assetHasAudio));
    const auto plan = f.planAt(100);
    const AudioClip* voice = clipWithId(plan.audio, "voice:s1");
    ASSERT_EQ(voice != nullptr, c.voiceClip);
    if (c.voiceClip) {
      // The main player falls silent and drops the effect, otherwise the voice would be heard
      // twice.
      EXPECT_EQ(plan.main, (MainPlayerSound{.volume = 0, .effect = {}, .pan = -0.5}));
      EXPECT_EQ(voice->path, "/m/a.mp4");
      // The voice clip starts at the segment's source position, 500 ms into the file, not at the
      // file's beginning.
      EXPECT_EQ(voice->sourceOffset, 500);
      EXPECT_EQ(voice->voiceEffect, kRobot);
      EXPECT_EQ(plan.audio.clips->pans.at("voice:s1"), -0.5);
    } else {
      EXPECT_EQ(plan.main, (MainPlayerSound{.volume = 100, .effect = kRobot, .pan = -0.5}));
    }
    // The next segment has no effect: the main player plays it plainly.
    const int64_t inS2 = f.controller->effectiveLayout().placements[1].startMs + 10;
    EXPECT_EQ(f.planAt(inS2).main, (MainPlayerSound{.volume = 100, .effect = {}, .pan = -0.5}));
  }
}

// The robot effect on s1 would normally add a "voice:s1" clip. With the main track muted that clip
// is left out as well, so the music is the single item, and it is not marked as silenced.
TEST(PreviewLayers, AMutedMainTrackSilencesTheMainSoundButNotTheOverlays) {
  ReelComposition comp = withSettings({}, "s1", [](SegmentSettings& s) { s.voiceEffect = kRobot; });
  comp.mainTrack.muted = true;
  comp.audioClips = SharedList<AudioClip>(std::vector<AudioClip>{musicClip("m1")});
  EditorPlaybackFixture f({seg("s1", 0, 2000, SegmentType::clip, "a")}, comp);
  const auto plan = f.planAt(100);
  EXPECT_EQ(plan.main.volume, 0);
  EXPECT_EQ(idsOf(plan.audio.clips->items), std::vector<std::string>{"m1"});
  EXPECT_TRUE(plan.audio.clips->silencedIds.empty());
}

// With a multicam setup the sound comes from the master "a" while the picture may come from "b".
// The offset is subtracted from b's source time to find the place in a: 4000 - 1500 = 2500 for s3.
TEST(PreviewLayers, ASegmentFromAnotherAngleSoundsThroughTheMainAngle) {
  ReelComposition comp;
  comp.multicam =
      MulticamSetup{.masterId = "a", .offsets = std::map<std::string, int64_t>{{"b", 1500}}};
  comp = withSettings(comp, "s3", [](SegmentSettings& s) { s.volume = 0.5; });
  comp = withSettings(comp, "s4", [](SegmentSettings& s) { s.volume = 0; });
  // On the timeline the segments cover 0..2000, 2000..4000, 4000..6000 and 6000..7000. Only s1 and
  // s3 get a clip: s2 is the master itself and s4 has volume 0.
  EditorPlaybackFixture f(
      {seg("s1", 1000, 3000, SegmentType::clip, "b"), seg("s2", 0, 2000, SegmentType::clip, "a"),
       seg("s3", 4000, 6000, SegmentType::clip, "b"), seg("s4", 0, 1000, SegmentType::clip, "b")},
      comp);
  const auto plan = f.planAt(100);
  EXPECT_EQ(plan.main.volume, 0) << "the other angle is silent";
  EXPECT_EQ(idsOf(plan.audio.clips->items),
            (std::vector<std::string>{"multicam:s1", "multicam:s3"}));
  const AudioClip& first = *clipWithId(plan.audio, "multicam:s1");
  EXPECT_EQ(first.path, "/m/a.mp4");
  // The sum would be 1000 - 1500 = -500, so the offset is held at 0, and the clip still lasts the
  // full 2000 ms.
  EXPECT_EQ(first.sourceOffset, 0) << "never before the main angle's start";
  EXPECT_EQ(first.start, 0);
  EXPECT_EQ(first.duration, 2000);
  const AudioClip& third = *clipWithId(plan.audio, "multicam:s3");
  EXPECT_EQ(third.sourceOffset, 2500);
  EXPECT_EQ(third.start, 4000);
  EXPECT_EQ(third.volume, 0.5);
  EXPECT_EQ(f.planAt(2500).main.volume, 100) << "the main angle plays its own sound";

  // Without the main angle's asset there is nothing to play it from.
  f.setAsset(testing::assetOf("a", "/m/a.mp4"));
  // The asset map is shared and const, so the test changes a copy and puts it in place of the old
  // one.
  auto assets = *f.state.assets;
  assets.erase("a");
  f.state.assets = std::make_shared<const MediaAssets>(assets);
  EXPECT_TRUE(f.planAt(100).audio.clips->items.empty());
}

// The player's scale ends at 100, so 1.5 * 1 would be 150 and is cut to 100, while 0.5 * 0.8 gives
// 40. Muting the main sound in the mix overrides both factors.
TEST(PreviewLayers, TheMainVolumeIsTheMixTimesTheSegmentLimitedTo100) {
  struct Case {
    double mix;
    double segment;
    bool muteMain;
    double expected;
  };
  for (const Case& c : std::vector<Case>{
           {1.5, 1, false, 100}, {0.5, 0.8, false, 40}, {1, 1.5, false, 100}, {1, 1, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.mix) + " x " + std::to_string(c.segment));
    ReelComposition comp = withSettings({}, "s", [&](SegmentSettings& s) { s.volume = c.segment; });
    comp.audioMix.mainVolume = c.mix;
    comp.audioMix.muteMain = c.muteMain;
    EditorPlaybackFixture f({seg("s", 0, 2000, SegmentType::clip, "a")}, comp);
    EXPECT_DOUBLE_EQ(f.planAt(100).main.volume, c.expected);
  }
}

// A matte is a second video that has to cover the source range its clip plays. A matte starting at
// 500 needs 2500 ms to reach 3000. An end 40 ms short is accepted and 60 ms is not, while a start
// after the clip's sourceIn rules the matte out however long it is.
TEST(PreviewLayers, AMatteIsUsedWhenItCoversTheClipsSourceRange) {
  struct Case {
    int64_t matteStart;
    int64_t matteDuration;
    bool used;
  };
  // The clip plays source 1000..3000.
  for (const Case& c : std::vector<Case>{{500, 2500, true},
                                         {500, 2460, true},       // ends 40 ms early
                                         {500, 2440, false},      // ends 60 ms early
                                         {1200, 5000, false}}) {  // starts late
    SCOPED_TRACE(std::to_string(c.matteStart) + " + " + std::to_string(c.matteDuration));
    VideoClip clip = videoClip("v1");
    clip.start = 300;
    clip.sourceIn = 1000;
    clip.backgroundMatte = BackgroundMatte{"/m/matte.mp4", c.matteStart, c.matteDuration};
    ReelComposition comp;
    comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{clip});
    EditorPlaybackFixture f({seg("s", 0, 4000, SegmentType::clip, "a")}, comp);
    const auto plan = f.planAt(400);
    if (!c.used) {
      // An unsuitable matte does not remove the clip, which then plays without a mask layer.
      EXPECT_EQ(idsOf(plan.video.layers->items), std::vector<std::string>{"v1"});
      continue;
    }
    // The matte layer follows directly after its clip, and its id is the clip's with "mask:" in
    // front.
    ASSERT_EQ(idsOf(plan.video.layers->items), (std::vector<std::string>{"v1", "mask:v1"}));
    const VideoClip& matte = plan.video.layers->items[1];
    EXPECT_EQ(matte.path, "/m/matte.mp4");
    EXPECT_EQ(matte.start, 300);
    EXPECT_EQ(matte.duration, 2000);
    // The matte's own file begins at source time 500, so source time 1000 lies 1000 - 500 = 500 ms
    // into it. This keeps mask and picture on the same frame.
    EXPECT_EQ(matte.sourceIn, 500);
    EXPECT_EQ(matte.volume, 0);
    EXPECT_FALSE(matte.keepAudio);
    EXPECT_EQ(plan.video.layers->silentIds, std::set<std::string>{"mask:v1"});
  }
}

// Puts clips on a muted, a hidden and a panned track, adds a disabled clip and a fade, and reads
// all the lists of one plan. It shows that a layer can be absent, present but silent, or present
// with its sound played elsewhere.
TEST(PreviewLayers, VideoLayersTheirSilentIdsPansAndVoiceClips) {
  ReelComposition comp =
      withSettings({}, "s2", [](SegmentSettings& s) { s.transition = TransitionType::fade; });
  Track muted = trackOf("t-muted", TrackKind::video);
  muted.muted = true;
  muted.pan = 0.25;
  Track hidden = trackOf("t-hidden", TrackKind::video);
  hidden.hidden = true;
  Track panned = trackOf("t-voice", TrackKind::video);
  panned.pan = 0.75;
  comp.tracks = SharedList<Track>(std::vector<Track>{muted, hidden, panned});
  VideoClip voiced = videoClip("voiced", "t-voice");
  voiced.voiceEffect = kRobot;
  voiced.sourceIn = 700;
  // Same effect and track as "voiced", but at double speed: it gets no voice clip and keeps its
  // own sound, so it must not turn up among the silent ids.
  VideoClip fast = videoClip("fast", "t-voice");
  fast.voiceEffect = kRobot;
  fast.speed = 2;
  VideoClip disabled = videoClip("off");
  disabled.disabled = true;
  comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{
      videoClip("quiet", "t-muted"), videoClip("unseen", "t-hidden"), voiced, fast, disabled});
  EditorPlaybackFixture f(
      {seg("s1", 0, 3000, SegmentType::clip, "a"), seg("s2", 0, 3000, SegmentType::clip, "b")},
      comp);
  const auto plan = f.planAt(100);
  // Clips on a hidden track and disabled clips give no layer. The incoming segment of the fade is
  // added after the clips as a layer of its own.
  EXPECT_EQ(idsOf(plan.video.layers->items),
            (std::vector<std::string>{"quiet", "voiced", "fast", "transition:s2"}));
  // "quiet" is silent because of its track, the transition because it is an extra picture, and
  // "voiced" because its sound comes from the voice clip.
  EXPECT_EQ(plan.video.layers->silentIds,
            (std::set<std::string>{"quiet", "transition:s2", "voiced"}));
  // The pans still list the clip on the hidden track, at 0, but neither the disabled clip nor the
  // transition.
  EXPECT_EQ(plan.video.layers->pans,
            (std::map<std::string, double>{
                {"quiet", 0.25}, {"unseen", 0}, {"voiced", 0.75}, {"fast", 0.75}}));
  const VideoClip& transition = plan.video.layers->items[3];
  EXPECT_EQ(transition.path, "/m/b.mp4");
  // The fade takes up the last 400 ms of s1, so it starts at 3000 - 400 = 2600.
  EXPECT_EQ(transition.start, 2600);
  EXPECT_EQ(transition.duration, 400);

  EXPECT_EQ(idsOf(plan.audio.clips->items), std::vector<std::string>{"voice:voiced"});
  const AudioClip& voice = plan.audio.clips->items[0];
  EXPECT_EQ(voice.path, "/m/voiced.mp4");
  EXPECT_EQ(voice.sourceOffset, 700);
  EXPECT_EQ(voice.voiceEffect, kRobot);
  EXPECT_EQ(plan.audio.clips->pans.at("voice:voiced"), 0.75);
}

// Unlike video clips on a hidden track, these clips stay in the list and are named in silencedIds.
// A clip without a track has pan 0.
TEST(PreviewLayers, AudioClipsOnSilentTracksAreSilencedAndKeepTheirPans) {
  Track muted = trackOf("t-muted", TrackKind::audio);
  muted.muted = true;
  muted.pan = -1;
  Track hidden = trackOf("t-hidden", TrackKind::audio);
  hidden.hidden = true;
  ReelComposition comp;
  comp.tracks = SharedList<Track>(std::vector<Track>{muted, hidden});
  comp.audioClips = SharedList<AudioClip>(std::vector<AudioClip>{
      musicClip("m1", "t-muted"), musicClip("m2", "t-hidden"), musicClip("m3")});
  EditorPlaybackFixture f({seg("s", 0, 2000, SegmentType::clip, "a")}, comp);
  const auto plan = f.planAt(100);
  EXPECT_EQ(idsOf(plan.audio.clips->items), (std::vector<std::string>{"m1", "m2", "m3"}));
  EXPECT_EQ(plan.audio.clips->silencedIds, (std::set<std::string>{"m1", "m2"}));
  EXPECT_EQ(plan.audio.clips->pans,
            (std::map<std::string, double>{{"m1", -1}, {"m2", 0}, {"m3", 0}}));
}

// The lists of layers are made once for a composition and its assets and
// shared by the plans of every time; each change below makes them again.
TEST(PreviewLayers, TheLayerListsAreSharedUntilTheCompositionOrTheAssetsChange) {
  // Each composition made here has the effect on s1, so a "voice:s1" clip is expected as long as
  // asset "a" has sound.
  const auto withVideos = [](std::vector<VideoClip> videos) {
    ReelComposition comp =
        withSettings({}, "s1", [](SegmentSettings& s) { s.voiceEffect = kRobot; });
    comp.videos = SharedList<VideoClip>(std::move(videos));
    return comp;
  };
  EditorPlaybackFixture f(
      {seg("s1", 0, 2000, SegmentType::clip, "a"), seg("s2", 0, 2000, SegmentType::clip, "b")},
      withVideos({videoClip("v1")}));
  // The steps run in order on one fixture, and each starts from what the earlier ones left behind.
  struct Step {
    std::string name;
    std::function<void()> change;
    std::vector<std::string> videoIds;
    std::vector<std::string> audioIds;
  };
  std::shared_ptr<const PreviewOverride> tried;
  const std::vector<Step> steps{
      {"loaded", [] {}, {"v1"}, {"voice:s1"}},
      {"commit",
       [&] {
         f.controller->commit(withVideos({videoClip("v1"), videoClip("v2")}));
       },
       {"v1", "v2"},
       {"voice:s1"}},
      {"tried out",
       [&] {
         tried = std::make_shared<const PreviewOverride>(
             PreviewOverride{withVideos({videoClip("v3")}), 0, 1000});
         f.controller->setPreviewOverride(tried);
       },
       {"v3"},
       {"voice:s1"}},
      {"override ended",
       [&] { f.controller->setPreviewOverride(nullptr); },
       {"v1", "v2"},
       {"voice:s1"}},
      {"asset without sound",
       [&] { f.setAsset(testing::assetOf("a", "/m/a.mp4", false)); },
       {"v1", "v2"},
       {}},
      {"undo", [&] { f.controller->undo(); }, {"v1"}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const auto first = f.planAt(100);
    EXPECT_EQ(idsOf(first.video.layers->items), step.videoIds);
    EXPECT_EQ(idsOf(first.audio.clips->items), step.audioIds);
    // Another time, in the other segment: the same lists, the main sound
    // of that segment.
    const auto later = f.planAt(f.controller->effectiveLayout().placements[1].startMs + 10);
    // These compare shared pointers, so equal contents in a second list would not be enough.
    EXPECT_EQ(later.video.layers, first.video.layers);
    EXPECT_EQ(later.audio.clips, first.audio.clips);
    EXPECT_EQ(later.main.effect, VoiceEffect{});
  }
}

// Commits that change only what no layer reads keep the lists (the layer
// players are handed the same ones); every other commit makes them again.
// Either way the plan is the one a fresh make gives.
TEST(PreviewLayers, CommitsOfTextsImagesEffectsCaptionsAndGroupsKeepTheLayerLists) {
  ReelComposition start =
      withSettings({}, "s1", [](SegmentSettings& s) { s.voiceEffect = kRobot; });
  start.videos = SharedList<VideoClip>({videoClip("v1")});
  start.audioClips = SharedList<AudioClip>({musicClip("m1")});
  start.audioMix.ducking = true;
  TextOverlay text;
  text.id = "t1";
  text.end = 1000;
  start.texts = SharedList<TextOverlay>({text});
  CaptionLine line;
  line.id = "l1";
  line.end = 500;
  start.captions.lines = SharedList<CaptionLine>({line});
  ImageOverlay image;
  image.id = "i1";
  image.end = 800;
  start.images = SharedList<ImageOverlay>({image});
  EffectClip effect;
  effect.id = "e1";
  effect.duration = 800;
  start.effects = SharedList<EffectClip>({effect});
  // Every item on its track already: the commits below make no track.
  start = start.withDefaultTracks();
  EditorPlaybackFixture f(
      {seg("s1", 0, 2000, SegmentType::clip, "a"), seg("s2", 0, 2000, SegmentType::clip, "b")},
      start);
  TimelineController& c = *f.controller;
  // Works on a copy of the current composition and commits it, so each case builds on the ones
  // before. The grouping and the last case rely on the text "t2" added by the first.
  const auto edit = [&c](const std::function<void(ReelComposition&)>& change) {
    ReelComposition next = c.composition();
    change(next);
    c.commit(std::move(next));
  };
  struct Case {
    const char* name;
    std::function<void()> commit;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a text added",
       [&] {
         edit([](ReelComposition& n) {
           TextOverlay more = n.texts[0];
           more.id = "t2";
           n.texts = n.texts.withAppended(more);
         });
       },
       true},
      {"a caption line moved",
       [&] {
         edit([](ReelComposition& n) {
           CaptionLine moved = (*n.captions.lines)[0];
           moved.start += 100;
           moved.end += 100;
           n.captions.lines = SharedList<CaptionLine>({moved});
         });
       },
       true},
      {"an image and an effect moved",
       [&] {
         edit([](ReelComposition& n) {
           ImageOverlay image = n.images[0];
           image.start += 100;
           image.end += 100;
           n.images = SharedList<ImageOverlay>({image});
           EffectClip effect = n.effects[0];
           effect.start += 100;
           n.effects = SharedList<EffectClip>({effect});
         });
       },
       true},
      {"two texts grouped",
       [&] {
         edit([](ReelComposition& n) {
           n.groups = SharedList<SharedList<std::string>>({SharedList<std::string>({"t1", "t2"})});
         });
       },
       true},
      {"a video moved",
       [&] {
         edit([](ReelComposition& n) {
           VideoClip moved = n.videos[0];
           moved.start += 200;
           n.videos = SharedList<VideoClip>({moved});
         });
       },
       false},
      {"a sound clip quieter",
       [&] {
         edit([](ReelComposition& n) {
           AudioClip quieter = n.audioClips[0];
           quieter.volume = 0.5;
           n.audioClips = SharedList<AudioClip>({quieter});
         });
       },
       false},
      {"a track muted",
       [&] {
         edit([](ReelComposition& n) {
           std::vector<Track> tracks = n.tracks.toVector();
           // Assigns to every track, so audio tracks become muted and all others are unmuted.
           for (Track& track : tracks) track.muted = track.kind == TrackKind::audio;
           n.tracks = std::move(tracks);
         });
       },
       false},
      {"the main video split", [&] { ASSERT_TRUE(splitSegmentAt(c, 1000)); }, false},
      {"the mix quieter", [&] { edit([](ReelComposition& n) { n.audioMix.mainVolume = 0.5; }); },
       false},
      {"a text disabled after the split",
       [&] {
         edit([](ReelComposition& n) {
           TextOverlay off = n.texts[0];
           off.disabled = true;
           n.texts = SharedList<TextOverlay>({off, n.texts[1]});
         });
       },
       true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    // Holding the earlier plan keeps its lists alive, so a new list cannot land at the same
    // address and pass for the old one.
    const PreviewLayerPlan before = f.planAt(100);
    cs.commit();
    const PreviewLayerPlan after = f.planAt(100);
    EXPECT_EQ(after.video.layers == before.video.layers, cs.kept);
    EXPECT_EQ(after.audio.clips == before.audio.clips, cs.kept);
    const auto kept = f.state.layerLists;
    // Dropping the stored lists forces the next plan to make them from the composition, which
    // gives a reference for the kept ones.
    f.state.layerLists.reset();
    const PreviewLayerPlan fresh = f.planAt(100);
    // Here the contents are compared, not the pointers: a kept list must equal the one a new make
    // gives, or it has gone stale.
    EXPECT_EQ(*after.video.layers, *fresh.video.layers);
    EXPECT_EQ(*after.audio.clips, *fresh.audio.clips);
    EXPECT_EQ(after.main, fresh.main);
    EXPECT_EQ(after.audio.mix, fresh.audio.mix);
    EXPECT_EQ(after.audio.ducking, fresh.audio.ducking);
    // The carried lists go back, so later cases keep testing lists that have lived through several
    // commits rather than the reference set.
    f.state.layerLists = kept;
  }
}

// The music is lowered when three things hold together: ducking is on, a clip has the music role,
// and the main sound's waveform is loud at that time. Each of the last three cases takes one of
// them away.
TEST(PreviewLayers, MusicDucksOnlyWhileVoiceIsHeard) {
  struct Case {
    std::string name;
    bool ducking;
    bool music;
    uint8_t mainLevel;
    bool expected;
  };
  for (const Case& c : std::vector<Case>{{"speech under music", true, true, 255, true},
                                         {"no music", true, false, 255, false},
                                         {"ducking off", false, true, 255, false},
                                         {"silence", true, true, 0, false}}) {
    SCOPED_TRACE(c.name);
    ReelComposition comp;
    comp.audioMix.ducking = c.ducking;
    AudioClip sound = musicClip("m1");
    if (!c.music) sound.role = AudioRole::sfx;
    comp.audioClips = SharedList<AudioClip>(std::vector<AudioClip>{sound});
    EditorPlaybackFixture f({seg("s", 0, 4000, SegmentType::clip, "a")}, comp);
    // 200 peaks at 50 a second cover the whole 4 s segment, so time 1000 falls inside the data.
    // The key has to be the path of the main segment's asset.
    f.state.waveforms["/m/a.mp4"] = std::make_shared<const WaveformData>(
        WaveformData{.peaksPerSecond = 50, .peaks = std::vector<uint8_t>(200, c.mainLevel)});
    EXPECT_EQ(f.planAt(1000).audio.ducking, c.expected);
  }
}

// While a seek is pending the player has not reached its target yet, so the layers are sent to
// 2500 rather than to the old playhead at 100.
TEST(PreviewLayers, TheLayersFollowThePendingSeekAndThePlayingState) {
  EditorPlaybackFixture f({seg("s", 0, 4000, SegmentType::clip, "a")});
  f.state.playheadMs = 100;
  f.state.pendingSeekMs = 2500;
  syncPreviewLayers(f.state);
  ASSERT_EQ(f.videoRuns.size(), 1u);
  ASSERT_EQ(f.audioRuns.size(), 1u);
  EXPECT_EQ(f.videoRuns[0].timeMs, 2500);
  EXPECT_EQ(f.audioRuns[0].timeMs, 2500);
  EXPECT_FALSE(f.videoRuns[0].playing);

  f.state.timeline = nullptr;
  // Without a timeline the call returns before it reaches the layers, so the count stays at the
  // one run from before.
  syncPreviewLayers(f.state);
  EXPECT_EQ(f.videoRuns.size(), 1u) << "nothing without a reel";
}

// Three clips cover the choices: a proxy that is on disk, a proxy path with no file behind it, and
// a clip without an asset. The last two fall back to the path of the clip itself.
TEST(PreviewLayers, TheProxyOfAVideoClipIsPlayedWhenItsFileExists) {
  testing::TempDir dir;
  const std::string proxy = (dir.path() / "c_proxy.mp4").string();
  // The temporary stream is closed at the end of this statement, so the file is on disk before any
  // path is resolved.
  std::ofstream(proxy) << "x";
  VideoClip withProxy = videoClip("p");
  withProxy.assetId = "c";
  VideoClip gone = videoClip("g");
  gone.assetId = "d";
  ReelComposition comp;
  comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{withProxy, gone, videoClip("n")});
  EditorPlaybackFixture f({seg("s", 0, 4000, SegmentType::clip, "a")}, comp);
  auto c = testing::assetOf("c", "/m/c.mp4");
  c.proxyPath = proxy;
  f.setAsset(c);
  auto d = testing::assetOf("d", "/m/d.mp4");
  d.proxyPath = "/m/d_gone_proxy.mp4";
  f.setAsset(d);
  const auto resolve = f.planAt(0).video.resolvePath;
  EXPECT_EQ(resolve(withProxy), proxy);
  // The result is the clip's own path, not "/m/d.mp4" from its asset.
  EXPECT_EQ(resolve(gone), "/m/g.mp4");
  EXPECT_EQ(resolve(videoClip("n")), "/m/n.mp4");
}

// The editor's players on fake libmpv media players.
struct FakePlayers {
  // One clock drives all the players and moves only when a test advances it, so timing is the same
  // on every run. It and media are declared before the players and therefore outlive them.
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  testing::FakeMedia media;
  std::unique_ptr<PreviewPlayer> preview;
  std::unique_ptr<VideoLayerPlayers> videos;
  std::unique_ptr<AudioClipPlayers> audio;

  FakePlayers() {
    media.libmpv = true;
    // These are the paths that the helpers and assets above produce; 20 s is longer than any
    // source range used with these players.
    for (const char* file : {"/m/a.mp4", "/m/b.mp4", "/m/v1.mp4", "/m/music.mp3"}) {
      media.durationsMs[file] = 20000;
    }
    preview = std::make_unique<PreviewPlayer>(PreviewPlayerOptions{
        .preload = true, .clock = clock, .makePlayer = testing::fakeMediaPlayers(clock, media)});
    videos = std::make_unique<VideoLayerPlayers>(testing::fakeMediaPlayers(clock, media));
    audio = std::make_unique<AudioClipPlayers>(testing::fakeMediaPlayers(clock, media));
  }
  // Lets 3 s of fake time pass, so that work the players have scheduled on the clock gets done.
  void settle() { clock->advance(3000); }
};

// The sync may be called again with nothing changed, and then it must not resend volumes, filters
// or loads. The fake media keep a journal of commands, and the test looks at what the second call
// adds to it.
TEST(PreviewLayers, ASecondSyncOfAnUnchangedReelChangesNoPlayer) {
  ReelComposition comp = withSettings({}, "s", [](SegmentSettings& s) {
    s.voiceEffect = kRobot;
    s.speed = 2;  // the effect plays live on the main player
  });
  comp.audioMix.mainVolume = 0.5;
  comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{videoClip("v1")});
  comp.audioClips = SharedList<AudioClip>(std::vector<AudioClip>{musicClip("m1")});
  // 8000 ms of source at speed 2 last 4000 ms, so the playhead at 500 lies well inside the
  // segment.
  EditorPlaybackFixture f({seg("s", 0, 8000, SegmentType::clip, "a")}, comp);
  FakePlayers players;
  f.state.preview = players.preview.get();
  f.state.layerSyncs = layerSyncsOn(*players.videos, *players.audio);

  auto load =
      testing::watch(players.preview->loadPlaylist({{"/m/a.mp4", 0, 8000, 2.0, 0}}, 0, false));
  players.settle();
  ASSERT_TRUE(load->done);
  f.state.playheadMs = 500;
  syncPreviewLayers(f.state);
  players.settle();
  const auto& journal = players.media.journal;
  // Counts the journal lines that contain the text. The journal is captured by reference, so later
  // calls see new lines too.
  const auto sent = [&](const std::string& text) {
    return std::count_if(journal.begin(), journal.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  // Half the mix volume is 50 on the player's scale. A count of exactly 1 shows that even the
  // first sync does not send it twice.
  EXPECT_EQ(sent("0: volume 50"), 1);
  EXPECT_EQ(sent(playerAudioFilterText(kRobot, 0)), 1);
  // Both layers must exist by now, otherwise a quiet second sync would prove nothing about them.
  ASSERT_NE(players.videos->entryFor("v1"), nullptr);
  ASSERT_NE(players.audio->slotFor("m1"), nullptr);

  // A position is kept rather than an iterator, because appending to the journal may move its
  // storage.
  const std::size_t before = journal.size();
  syncPreviewLayers(f.state);
  // Advancing the clock again brings out delayed commands, which would otherwise be missed.
  players.settle();
  // Comparing the added lines with an empty list, rather than the sizes, makes a failure print the
  // commands that were sent.
  EXPECT_EQ(std::vector<std::string>(journal.begin() + before, journal.end()),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace tandrel
