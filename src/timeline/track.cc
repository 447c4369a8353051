/*
 * Converts tracks to and from compact JSON and works out what a solo elsewhere does to a track.
 * The solo rule acts on a copy, so the stored flags survive it.
 */
#include "timeline/track.h"

#include <algorithm>

#include "core/json_read.h"
#include "timeline/json_fields.h"
#include "timeline/time_math.h"

namespace tandrel {

bool Track::hasDefaultState() const {
  return !hidden && !locked && !muted && !solo && gain == 1 && pan == 0;
}

Track defaultMainTrack() { return Track{std::string(kMainTrackId), TrackKind::video}; }

Track withSoloApplied(const Track& track, bool anySoundSolo, bool videoSolo) {
  // A solo track keeps its own mute and hidden flags.
  if (track.solo) return track;
  Track result = track;
  const bool carriesSound =
      track.isMain() || track.kind == TrackKind::audio || track.kind == TrackKind::video;
  // Flags are only ever switched on here. With a sound solo but no video solo, a plain video track
  // falls silent and stays visible.
  if (carriesSound && anySoundSolo) result.muted = true;
  const bool carriesPicture = track.isMain() || track.kind == TrackKind::video;
  if (carriesPicture && videoSolo) result.hidden = true;
  return result;
}

// Default values are left out, so the fallbacks in trackFromJson must stay equal to the defaults
// tested here.
Json toJson(const Track& track) {
  Json json = {{"id", track.id}, {"kind", nameOf(track.kind)}};
  if (!track.name.empty()) json["name"] = track.name;
  if (track.hidden) json["hid"] = true;
  if (track.locked) json["lock"] = true;
  if (track.muted) json["mute"] = true;
  if (track.solo) json["solo"] = true;
  if (track.gain != 1) json["gain"] = track.gain;
  if (track.pan != 0) json["pan"] = track.pan;
  return json;
}

Track trackFromJson(const Json& json) {
  requireObject(json, "track");
  Track track;
  track.id = requireKey<std::string>(json, "id");
  track.kind = strictEnum<TrackKind>(json, "kind");
  track.name = readOr<std::string>(json, "name", "");
  track.hidden = readOr<bool>(json, "hid", false);
  track.locked = readOr<bool>(json, "lock", false);
  track.muted = readOr<bool>(json, "mute", false);
  track.solo = readOr<bool>(json, "solo", false);
  // A stored gain of 3 is read as 2, and a missing one as 1.
  track.gain = clampTo(readOr<double>(json, "gain", 1), 0.0, 2.0);
  track.pan = clampTo(readOr<double>(json, "pan", 0), -1.0, 1.0);
  return track;
}

}  // namespace tandrel
