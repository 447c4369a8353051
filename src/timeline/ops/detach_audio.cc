/*
 * Turns the sound of an overlay video or a segment into an audio clip and silences the video it
 * came from. detachableSound finds out what the id names and has overlaySound or segmentSound
 * check whether its sound can leave. The resulting DetachedSound holds the facts for the new clip
 * and a function that silences the source. detachAudio then applies everything to one composition
 * and commits once.
 */
#include "timeline/ops/detach_audio.h"

#include "core/formatting.h"
#include "timeline/item_lookup.h"
#include "timeline/multicam.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/track_helpers.h"

namespace tandrel {
namespace {

constexpr int64_t kShortestDetachMs = 100;

// The sound that leaves the video, and the composition with the video
// silenced under the link id.
struct DetachedSound {
  // Times on the timeline, while sourceOffset counts within the media file.
  int64_t start = 0;
  int64_t end = 0;
  int64_t sourceOffset = 0;
  std::string path;
  VoiceEffect voiceEffect;
  double volume = 1;
  // Run later by detachAudio, because by then the link id is known and the composition may have
  // gained a track.
  std::function<ReelComposition(const ReelComposition&, const std::string& linkId)> silence;
};

std::optional<DetachedSound> overlaySound(const ReelComposition& composition,
                                          const VideoClip& clip) {
  const auto track = composition.trackById(clip.trackId);
  // The new audio clip is given no speed, so only sound at speed 1 would play the same from it. A
  // clip whose track is not found counts as unlocked.
  if (!clip.keepAudio || clip.volume == 0 || clip.speed != 1 || (track && track->locked)) {
    return std::nullopt;
  }
  return DetachedSound{clip.start,
                       clip.end(),
                       clip.sourceIn,
                       clip.path,
                       clip.voiceEffect,
                       clip.volume,
                       [clip](const ReelComposition& c, const std::string& linkId) {
                         // Puts back the whole captured clip, so the composition passed in must
                         // not have changed this clip since it was captured.
                         VideoClip silenced = clip;
                         silenced.linkId = linkId;
                         silenced.volume = 0;
                         return replaceItemById(c, silenced);
                       }};
}

std::optional<DetachedSound> segmentSound(const TimelineController& controller,
                                          const std::string& segmentId,
                                          const AssetPathLookup& assetPath) {
  const ReelComposition& composition = controller.composition();
  const PlacedSegment* p = controller.layout().placementOf(segmentId);
  // An id can have no placement in the layout, and then there are no times to build a clip from.
  if (composition.mainTrack.locked || !p) return std::nullopt;
  const SegmentSettings& settings = p->settings;
  // True when the segment's asset belongs to the multicam group, which rules out detaching.
  const bool angle =
      composition.multicam && multicamContains(*composition.multicam, p->segment.assetId);
  // Speed, speed curve and reversal have no counterpart in the clip built below, so each of them
  // rules the segment out. The empty lookup is tested here because calling an empty std::function
  // would throw.
  if (settings.volume == 0 || settings.speed != 1 || settings.speedCurve != SpeedCurve::none ||
      settings.reversed || p->playingMs() < kShortestDetachMs || angle || !assetPath) {
    return std::nullopt;
  }
  const auto path = assetPath(p->segment.assetId);
  if (!path) return std::nullopt;
  // A segment placed at 5000 that plays 3000 ms of its media from 2000 on gives a clip at 5000 ..
  // 8000 with a source offset of 2000.
  return DetachedSound{p->startMs,
                       p->startMs + p->playingMs(),
                       p->segment.startMs,
                       *path,
                       settings.voiceEffect,
                       settings.volume,
                       [segmentId](const ReelComposition& c, const std::string& linkId) {
                         // Takes the settings from the composition passed in, not from a captured
                         // copy as the overlay version does.
                         SegmentSettings silenced = c.segmentSettings(segmentId);
                         silenced.linkId = linkId;
                         silenced.volume = 0;
                         return c.withSegmentSettings(segmentId, silenced);
                       }};
}

std::optional<DetachedSound> detachableSound(const TimelineController& controller,
                                             const std::string& itemId,
                                             const AssetPathLookup& assetPath) {
  const ReelComposition& composition = controller.composition();
  if (const auto item = findItemById(composition, itemId)) {
    // The variant holds pointers, so get_if answers a pointer to a pointer, and the clip is two
    // steps away.
    if (const auto* const* video = std::get_if<const VideoClip*>(&*item)) {
      return overlaySound(composition, **video);
    }
    return std::nullopt;
  }
  if (controller.isSegmentId(itemId)) return segmentSound(controller, itemId, assetPath);
  return std::nullopt;
}

}  // namespace

bool canDetachAudio(const TimelineController& controller, const std::string& itemId,
                    const AssetPathLookup& assetPath) {
  // Uses the same check as detachAudio, so the two cannot disagree about the same state.
  return detachableSound(controller, itemId, assetPath).has_value();
}

std::optional<SelectedItem> detachAudio(TimelineController& controller, const std::string& itemId,
                                        const AssetPathLookup& assetPath,
                                        const std::function<std::string()>& makeId) {
  const ReelComposition& composition = controller.composition();
  const std::optional<DetachedSound> sound = detachableSound(controller, itemId, assetPath);
  if (!sound) return std::nullopt;

  // An existing link is reused, so anything already linked to the video stays linked and the new
  // clip joins it.
  const std::string linkId = controller.linkIdOf(itemId).value_or(newId());
  auto [next, trackId] = findOrAddFreeAudioTrack(composition, sound->start, sound->end, makeId);
  AudioClip clip;
  clip.id = newId();
  clip.path = sound->path;
  clip.role = AudioRole::sfx;
  clip.start = sound->start;
  clip.duration = sound->end - sound->start;
  clip.sourceOffset = sound->sourceOffset;
  // A source volume of 2.5 becomes 2 here, so such a clip plays more quietly than the video did.
  clip.volume = clampTo(sound->volume, 0.0, 2.0);
  clip.label = "Audio: " + fileNameOf(clip.path);
  clip.trackId = trackId;
  clip.linkId = linkId;
  clip.voiceEffect = sound->voiceEffect;

  // Has to build on next, not on composition, or an audio track added above would be lost.
  next = sound->silence(next, linkId);
  std::vector<AudioClip> clips = next.audioClips.toVector();
  clips.push_back(clip);
  next.audioClips = SharedList<AudioClip>(std::move(clips));
  controller.commit(std::move(next));
  // Nothing is selected here; that is left to the caller.
  return SelectedItem{SelectionKind::audio, clip.id};
}

}  // namespace tandrel
