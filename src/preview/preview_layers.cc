/*
 * Works out for the time shown how the main player sounds and what the audio and overlay video
 * players have to play, then passes it on. The lists that depend on the composition and the assets
 * alone are kept in the playback state; planPreviewLayers reuses them, carries them over a commit
 * that does not touch them, or makes them anew, and adds what changes with time. A sound that
 * plays through a voice clip is silenced at its usual player, so that it is not heard twice.
 * syncPreviewLayers hands the finished plan to the players.
 */
#include "preview/preview_layers.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "preview/media_player.h"
#include "preview/player_audio_filter.h"
#include "preview/preview_player.h"
#include "preview/preview_sources.h"
#include "timeline/audio_levels.h"
#include "timeline/editor_snapshot.h"
#include "timeline/multicam.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_voice_clip.h"
#include "timeline/snapshot_changes.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// How much longer than the clip's source range a matte may stop short and
// still be used: the matte render rounds its end to frames.
constexpr int64_t kMatteEndSlackMs = 50;

double trackPanOf(const ReelComposition& comp, const std::string& trackId) {
  const auto track = comp.trackById(trackId);
  return track ? track->pan : 0.0;
}

// The main angle's sound under every segment cut from another angle.
void addMulticamClips(const MulticamSetup& mc, const std::string& masterPath,
                      const TimelineLayout& layout, const AudioMixSettings& mix,
                      std::vector<AudioClip>& out) {
  for (const PlacedSegment& p : layout.placements) {
    const std::string& assetId = p.segment.assetId;
    // The main angle's own segments are left out as the main player already sounds them; for the
    // other angles planPreviewLayers silences that player, and the clip made here takes its place.
    if (!multicamContains(mc, assetId) || assetId == mc.masterId) continue;
    if (p.settings.volume <= 0) continue;
    AudioClip clip;
    clip.id = "multicam:" + p.segment.id;
    clip.path = masterPath;
    clip.role = AudioRole::sfx;
    clip.start = p.startMs;
    clip.duration = p.durationMs;
    // The same moment in the main angle's file: an in-point of 5000 with an offset of 1200 gives
    // 3800. A moment before that file begins starts at 0.
    clip.sourceOffset = std::max<int64_t>(0, p.segment.startMs - multicamOffsetOf(mc, assetId));
    clip.volume = p.settings.volume * mix.mainVolume;
    clip.voiceEffect = p.settings.voiceEffect;
    out.push_back(std::move(clip));
  }
}

bool coversSourceRange(const BackgroundMatte& matte, const VideoClip& clip) {
  // The matte has to begin no later than the clip; slack is given at the end alone. A clip from
  // 1000 lasting 2000 at speed 1.5 reads up to 4000, so a matte from 0 must last at least 3950.
  return matte.sourceStart <= clip.sourceIn &&
         matte.sourceStart + matte.duration + kMatteEndSlackMs >=
             clip.sourceIn + roundMs(double(clip.duration) * clip.speed);
}

VideoClip matteLayerOf(const VideoClip& clip, const BackgroundMatte& matte) {
  VideoClip layer;
  layer.id = "mask:" + clip.id;
  layer.path = matte.path;
  layer.start = clip.start;
  layer.duration = clip.duration;
  // The matte file begins at matte.sourceStart, so the clip's in-point is counted from there: 1000
  // with a matte from 400 gives 600. coversSourceRange has to hold first, or the result could be
  // negative.
  layer.sourceIn = clip.sourceIn - matte.sourceStart;
  layer.speed = clip.speed;
  layer.x = layer.y = layer.width = 0.5;
  layer.rotation = 0;
  layer.opacity = 1;
  layer.volume = 0;
  layer.keepAudio = false;
  return layer;
}

}  // namespace

// What the plan takes from the composition and the assets alone, made once
// for each of them and shared by the requests of every time.
struct PreviewLayerLists {
  // What the lists were made from, or were last found to still serve, kept
  // so that their addresses name them.
  const TimelineController* timeline = nullptr;
  std::shared_ptr<const EditorSnapshot> snapshot;
  std::shared_ptr<const PreviewOverride> override;
  std::shared_ptr<const MediaAssets> assets;

  // The effective composition without its disabled items. Plans read only
  // its sound side (the mix, the multicam group, the main track, the sound
  // clips and the tracks); lists kept for a later snapshot may hold older
  // texts, images, effects, captions and groups.
  std::shared_ptr<const ReelComposition> heard;
  std::shared_ptr<const AudioLayerItems> audio;
  std::shared_ptr<const VideoLayerItems> video;
  bool hasMusic = false;
  // By placement: whether the segment's sound plays through a voice clip.
  std::vector<bool> voicedPlacements;

  // Comparing addresses is enough because the lists hold what they were made from: a freed
  // snapshot's address cannot come back for a new one.
  bool madeFrom(const EditorPlaybackState& state) const {
    return timeline == state.timeline && snapshot == state.timeline->currentSnapshot() &&
           override == state.timeline->previewOverride() && assets == state.assets;
  }

  // Whether the lists also serve the state's current snapshot: the same
  // timeline, tried-out composition and assets, and the commits since
  // changed only lists no layer reads (texts, images, effects, captions,
  // groups), so that the placements are the same too.
  bool serve(const EditorPlaybackState& state) const {
    if (timeline != state.timeline || override != state.timeline->previewOverride() ||
        assets != state.assets) {
      return false;
    }
    const SnapshotChanges changes = changesBetween(*snapshot, state.timeline->current());
    // Each kind of change that reaches the lists has to be covered here. A list that starts
    // reading something new needs its flag added, or it goes stale after a commit.
    return !changes.segments && !changes.segmentSettings && !changes.gaps && !changes.videos &&
           !changes.audioClips && !changes.tracks && !changes.rest();
  }
};

std::shared_ptr<const PreviewLayerLists> makePreviewLayerLists(
    const TimelineController& timeline, std::shared_ptr<const MediaAssets> assetsShared) {
  auto lists = std::make_shared<PreviewLayerLists>();
  lists->timeline = &timeline;
  lists->snapshot = timeline.currentSnapshot();
  lists->override = timeline.previewOverride();
  lists->assets = std::move(assetsShared);
  lists->heard = std::make_shared<const ReelComposition>(
      timeline.effectiveComposition().withoutDisabledItems());
  const ReelComposition& comp = *lists->heard;
  const AudioMixSettings& mix = comp.audioMix;
  const MulticamSetup* mc = comp.multicam ? &*comp.multicam : nullptr;
  const Track& main = comp.mainTrack;
  const TimelineLayout& layout = timeline.effectiveLayout();
  const MediaAssets& assets = *lists->assets;

  std::vector<AudioClip> multicamClips;
  if (mc && !mix.muteMain) {
    if (const auto master = assets.find(mc->masterId); master != assets.end()) {
      addMulticamClips(*mc, master->second.localPath, layout, mix, multicamClips);
    }
  }

  std::vector<AudioClip> segmentVoices;
  // One entry for each placement, by the same index planPreviewLayers uses; all stay false while
  // the main sound is muted.
  lists->voicedPlacements.assign(layout.placements.size(), false);
  if (!mix.muteMain && !main.muted) {
    const MediaLookup facts = mediaFactsOf(assets);
    for (size_t i = 0; i < layout.placements.size(); ++i) {
      const PlacedSegment& p = layout.placements[i];
      if (!segmentNeedsVoiceClip(facts, p, mc)) continue;
      segmentVoices.push_back(buildSegmentVoiceClip(facts, p, mix));
      lists->voicedPlacements[i] = true;
    }
  }

  // Overlay videos whose sound plays through a voice clip.
  std::vector<AudioClip> videoVoices;
  std::set<std::string> voicedVideos;
  for (const VideoClip& v : comp.videos) {
    if (!v.voiceEffect.isActive() || !v.keepAudio || v.speed != 1) continue;
    const auto track = comp.trackById(v.trackId);
    if (v.volume <= 0 || (track && (track->muted || track->hidden))) continue;
    AudioClip clip;
    clip.id = "voice:" + v.id;
    clip.path = v.path;
    clip.role = AudioRole::sfx;
    clip.start = v.start;
    clip.duration = v.duration;
    clip.sourceOffset = v.sourceIn;
    clip.volume = v.volume;
    clip.voiceEffect = v.voiceEffect;
    videoVoices.push_back(std::move(clip));
    // A video joins this set only when a voice clip is really made for it, since the set silences
    // its layer further down.
    voicedVideos.insert(v.id);
  }

  AudioLayerItems audio;
  audio.items.reserve(comp.audioClips.size() + multicamClips.size() + segmentVoices.size() +
                      videoVoices.size());
  for (const AudioClip& clip : comp.audioClips) {
    const auto track = comp.trackById(clip.trackId);
    if (track && (track->muted || track->hidden)) audio.silencedIds.insert(clip.id);
    audio.pans[clip.id] = track ? track->pan : 0.0;
    lists->hasMusic = lists->hasMusic || isMusicClip(clip);
    audio.items.push_back(clip);
  }
  for (auto* list : {&multicamClips, &segmentVoices}) {
    for (AudioClip& clip : *list) {
      // Multicam and segment voices stand in for the main track's sound, so they take its pan. The
      // id is read before the clip is moved.
      audio.pans[clip.id] = main.pan;
      audio.items.push_back(std::move(clip));
    }
  }
  // The voice clips were given no track, so their pans are found through the videos; the key has
  // to match the id given above.
  for (const VideoClip& v : comp.videos) {
    if (voicedVideos.contains(v.id)) audio.pans["voice:" + v.id] = trackPanOf(comp, v.trackId);
  }
  for (AudioClip& clip : videoVoices) audio.items.push_back(std::move(clip));
  lists->audio = std::make_shared<const AudioLayerItems>(std::move(audio));

  std::vector<VideoClip> layers = layout.transitionLayers(
      [&assets](const std::string& id) { return transitionLayerPath(assets, id); });
  for (const VideoClip& v : comp.videos) {
    if (v.backgroundMatte && coversSourceRange(*v.backgroundMatte, v)) {
      layers.push_back(matteLayerOf(v, *v.backgroundMatte));
    }
  }

  VideoLayerItems video;
  video.items.reserve(comp.videos.size() + layers.size());
  for (const VideoClip& v : comp.videos) {
    const auto track = comp.trackById(v.trackId);
    if (track && track->muted) video.silentIds.insert(v.id);
    video.pans[v.id] = track ? track->pan : 0.0;
    // A hidden track's video is dropped here, whereas one on a muted track stays and is only
    // silenced.
    if (!track || !track->hidden) video.items.push_back(v);
  }
  for (VideoClip& layer : layers) {
    video.silentIds.insert(layer.id);
    video.items.push_back(std::move(layer));
  }
  video.silentIds.insert(voicedVideos.begin(), voicedVideos.end());
  lists->video = std::make_shared<const VideoLayerItems>(std::move(video));
  return lists;
}

std::optional<PreviewLayerPlan> planPreviewLayers(const EditorPlaybackState& state) {
  if (!state.timeline) return std::nullopt;
  if (!state.layerLists || !state.layerLists->madeFrom(state)) {
    if (state.layerLists && state.layerLists->serve(state)) {
      // A copy, as the kept lists are shared and const. The audio and video pointers in it are the
      // same, so requests go on sharing those lists; the new snapshot lets madeFrom succeed next
      // time.
      auto kept = std::make_shared<PreviewLayerLists>(*state.layerLists);
      kept->snapshot = state.timeline->currentSnapshot();
      state.layerLists = std::move(kept);
    } else {
      state.layerLists = makePreviewLayerLists(*state.timeline, state.assets);
    }
  }
  const PreviewLayerLists& lists = *state.layerLists;
  const ReelComposition& comp = *lists.heard;
  const AudioMixSettings& mix = comp.audioMix;
  const MulticamSetup* mc = comp.multicam ? &*comp.multicam : nullptr;
  const Track& main = comp.mainTrack;
  const TimelineLayout& layout = state.timeline->effectiveLayout();
  const int64_t t = state.layerTimeMs();
  const bool playing = state.preview && state.preview->isPlaying().state();

  const size_t currentIndex = layout.placements.empty() ? 0 : soundingPlacementIndex(layout, t);
  const PlacedSegment* current =
      layout.placements.empty() ? nullptr : &layout.placements[currentIndex];
  const bool otherAngle = mc && current && multicamContains(*mc, current->segment.assetId) &&
                          current->segment.assetId != mc->masterId;
  const bool ownVoice = current && lists.voicedPlacements[currentIndex];

  PreviewLayerPlan plan;
  // The main player falls silent when muted, and also when another clip brings the sound: the main
  // angle's under another angle, or the segment's voice clip.
  const bool mainSilent = mix.muteMain || main.muted || otherAngle || ownVoice;
  // On a scale of 0 to 100: 0.8 for the mix and 0.5 for the segment give 40, and 1.5 with 1 is
  // held at 100. Without a placement the segment's part counts as 1.
  plan.main.volume =
      mainSilent ? 0.0
                 : std::clamp(mix.mainVolume * (current ? current->settings.volume : 1.0) * 100.0,
                              0.0, 100.0);
  // With a voice clip the effect belongs to that clip, so the main player gets none.
  if (current && !ownVoice) plan.main.effect = current->settings.voiceEffect;
  plan.main.pan = main.pan;

  AudioLayerRequest& audio = plan.audio;
  audio.clips = lists.audio;
  audio.timeMs = t;
  audio.mix = mix;
  audio.playing = playing;
  // The voice search runs only when ducking is on and there is music to lower. The two lookups
  // hold references and serve within this call, while resolvePath below keeps its own share of the
  // assets, as it goes out with the plan.
  if (mix.ducking && lists.hasMusic) {
    const MediaAssets& assets = *state.assets;
    const AssetPathLookup pathOf = [&assets](const std::string& id) {
      return lookupAssetPath(assets, id);
    };
    const WaveformLookup waveformOf = [&state](const std::string& path) {
      return waveformFor(state, path);
    };
    audio.ducking = isVoiceActiveAt(comp, pathOf, t, layout, waveformOf);
  }
  audio.resolveSource = state.voiceCache;

  VideoLayerRequest& video = plan.video;
  video.layers = lists.video;
  video.timeMs = t;
  video.playing = playing;
  video.resolvePath = [assets = state.assets](const VideoClip& item) {
    return overlayPlayPath(*assets, item);
  };
  return plan;
}

void syncPreviewLayers(EditorPlaybackState& state) {
  auto plan = planPreviewLayers(state);
  if (!plan) return;
  if (state.preview) {
    MediaPlayer& player = state.preview->currentPlayer();
    // The volume is sent only when it differs; the filter call below is made on every sync with a
    // preview.
    if (player.state().volume != plan->main.volume) detach(player.setVolume(plan->main.volume));
    detach(setPlayerAudioFilter(player, plan->main.effect, plan->main.pan));
  }
  if (state.layerSyncs.audio) state.layerSyncs.audio(std::move(plan->audio));
  if (state.layerSyncs.video) state.layerSyncs.video(std::move(plan->video));
}

// The syncs hold references, so both player objects must outlive them.
PreviewLayerSyncs layerSyncsOn(VideoLayerPlayers& videos, AudioClipPlayers& audio) {
  PreviewLayerSyncs syncs;
  syncs.video = [&videos](VideoLayerRequest r) { detach(videos.sync(std::move(r))); };
  syncs.audio = [&audio](AudioLayerRequest r) { detach(audio.sync(std::move(r))); };
  return syncs;
}

}  // namespace tandrel
