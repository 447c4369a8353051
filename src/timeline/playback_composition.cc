/*
 * Derives the composition to play from the edited one by applying track solo to the tracks and
 * track gain to the clips. The source is left untouched, and the result is a copy with only the
 * affected lists replaced.
 */
#include "timeline/playback_composition.h"

#include <algorithm>

#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

template <class Clip>
SharedList<Clip> withTrackGains(const ReelComposition& c, const SharedList<Clip>& clips) {
  std::vector<Clip> result = clips.toVector();
  for (Clip& clip : result) {
    // A clip whose track id is not found keeps its volume. Otherwise volume 0.5 on a track with
    // gain 2 becomes 1.
    const auto track = c.trackById(clip.trackId);
    if (track && track->gain != 1) clip.volume *= track->gain;
  }
  return SharedList<Clip>(std::move(result));
}

}  // namespace

std::optional<ReelComposition> playbackComposition(const ReelComposition& source) {
  const bool soundSolo = source.anySoundTrackSolo();
  const bool gains = std::any_of(source.tracks.begin(), source.tracks.end(),
                                 [](const Track& t) { return t.gain != 1; });
  // Video tracks count as sound tracks, so a solo on one already sets soundSolo and needs no test
  // of its own here.
  if (!soundSolo && !gains) return std::nullopt;

  bool videoSolo = source.mainTrack.solo;
  for (const Track& t : source.tracks)
    videoSolo = videoSolo || (t.kind == TrackKind::video && t.solo);
  ReelComposition result = source;
  result.mainTrack = withSoloApplied(source.mainTrack, soundSolo, videoSolo);
  std::vector<Track> tracks;
  for (const Track& t : source.tracks) tracks.push_back(withSoloApplied(t, soundSolo, videoSolo));
  result.tracks = SharedList<Track>(std::move(tracks));
  if (gains) {
    result.audioClips = withTrackGains(source, source.audioClips);
    result.videos = withTrackGains(source, source.videos);
  }
  return result;
}

}  // namespace tandrel
