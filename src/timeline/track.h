#pragma once

#include <string>

#include "core/json_fwd.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// The id of the main track, which carries the main sequence.
inline constexpr std::string_view kMainTrackId = "__main__";

// A track of the timeline. Copies keep `id` and `kind`.
struct Track {
  std::string id{};
  TrackKind kind = TrackKind::video;
  std::string name{};
  bool hidden = false;  // picture left out
  bool locked = false;  // items shut out of edits, nothing new placed on it
  bool muted = false;   // sound left out
  bool solo = false;    // only solo tracks are heard (and seen, for video)
  double gain = 1;      // 0..2
  double pan = 0;       // -1 left .. 1 right

  bool isMain() const { return id == kMainTrackId; }
  // All flags off, gain 1 and pan 0.
  bool hasDefaultState() const;
  bool operator==(const Track&) const = default;
};

// The main track of a new composition.
Track defaultMainTrack();

// The track with the solo rule applied, given whether any sound track is solo
// and whether video solo is in force: a sound-carrying track that is not solo
// itself becomes muted, and a picture track hidden.
Track withSoloApplied(const Track& track, bool anySoundSolo, bool videoSolo);

Json toJson(const Track& track);
// "kind" is read strictly; gain is limited to 0..2 and pan to -1..1.
Track trackFromJson(const Json& json);

}  // namespace tandrel
