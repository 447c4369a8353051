/*
 * Supplies interface labels for tracks and effects, and finds room for new audio, adding a track
 * to a copy of the composition when no unlocked one is free.
 */
#include "timeline/track_helpers.h"

#include <algorithm>

#include "l10n/enum_labels.h"
#include "timeline/reel_composition.h"

namespace tandrel {

std::string trackKindLabel(TrackKind kind) {
  return localizedEnumLabel("TrackKind", nameOf(kind)).value_or(std::string(builtInLabel(kind)));
}

std::string effectTypeLabel(EffectType type) {
  return localizedEnumLabel("EffectType", nameOf(type)).value_or(std::string(builtInLabel(type)));
}

std::pair<ReelComposition, std::string> findOrAddFreeAudioTrack(
    const ReelComposition& composition, int64_t startMs, int64_t endMs,
    const std::function<std::string()>& makeId) {
  // Counts locked and busy audio tracks too, since the number goes into the new track's name.
  int audioTracks = 0;
  for (const Track& track : composition.tracks) {
    if (track.kind != TrackKind::audio) continue;
    ++audioTracks;
    if (track.locked) continue;
    const bool busy = std::any_of(
        composition.audioClips.begin(), composition.audioClips.end(), [&](const AudioClip& clip) {
          // Touching ranges do not collide: a clip ending at 2000 leaves room for one starting at
          // 2000. Disabled clips still take up their place.
          return clip.trackId == track.id && startMs < clip.end() && clip.start < endMs;
        });
    if (!busy) return {composition, track.id};
  }
  Track added;
  added.id = makeId();
  added.kind = TrackKind::audio;
  added.name = trackKindLabel(TrackKind::audio) + " " + std::to_string(audioTracks + 1);
  ReelComposition result = composition;
  auto tracks = composition.tracks.toVector();
  tracks.push_back(added);
  result.tracks = SharedList<Track>(std::move(tracks));
  return {std::move(result), added.id};
}

}  // namespace tandrel
