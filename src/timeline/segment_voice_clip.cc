/*
 * Decides whether the preview needs a separate voice clip for a segment, and builds that clip. Ask
 * segmentNeedsVoiceClip first, because buildSegmentVoiceClip repeats none of its checks on speed,
 * volume or multicam.
 */
#include "timeline/segment_voice_clip.h"

#include "timeline/audio_mix_settings.h"
#include "timeline/multicam.h"
#include "timeline/placed_segment.h"
#include "timeline/reel_composition.h"
#include "timeline/timed_clips.h"

namespace tandrel {

bool segmentNeedsVoiceClip(const MediaLookup& assets, const PlacedSegment& placement,
                           const MulticamSetup* multicam) {
  const auto& settings = placement.settings;
  if (!settings.voiceEffect.isActive() || settings.volume <= 0) return false;
  // The builder below sets no speed or direction on the clip, so just plain forward playback
  // qualifies.
  if (settings.speed != 1 || settings.speedCurve != SpeedCurve::none || settings.reversed) {
    return false;
  }
  const auto& assetId = placement.segment.assetId;
  // An empty lookup function counts as knowing no asset.
  const auto asset = assets ? assets(assetId) : std::nullopt;
  if (!asset || !asset->hasAudio) return false;
  if (multicam && multicamContains(*multicam, assetId)) return assetId == multicam->masterId;
  return true;
}

AudioClip buildSegmentVoiceClip(const MediaLookup& assets, const PlacedSegment& placement,
                                const AudioMixSettings& mix) {
  const auto asset = assets ? assets(placement.segment.assetId) : std::nullopt;
  AudioClip clip;
  clip.id = "voice:" + placement.segment.id;
  clip.path = asset ? asset->localPath : std::string();
  clip.role = AudioRole::sfx;
  // The start is on the reel's clock, the source offset below on the asset's.
  clip.start = placement.startMs;
  clip.duration = placement.playingMs();
  clip.sourceOffset = placement.segment.startMs;
  clip.volume = mix.mainVolume * placement.settings.volume;
  clip.voiceEffect = placement.settings.voiceEffect;
  return clip;
}

}  // namespace tandrel
