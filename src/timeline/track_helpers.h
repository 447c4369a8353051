#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "timeline/timeline_enums.h"

namespace tandrel {

struct ReelComposition;

// The name of new tracks of a kind, in the interface language.
std::string trackKindLabel(TrackKind kind);
// The label of an effect in the interface language, else its built-in one.
std::string effectTypeLabel(EffectType type);

// The first unlocked audio track free over [start, end), else a new audio
// track appended ("Audio 3" style name, id from makeId). The composition
// (changed or not) and the track id.
std::pair<ReelComposition, std::string> findOrAddFreeAudioTrack(
    const ReelComposition& composition, int64_t startMs, int64_t endMs,
    const std::function<std::string()>& makeId);

// Where a dragged segment or clip lands: an existing track ("__main__" for
// the main track) or the index at which a new video track is inserted.
struct TrackDropTarget {
  std::variant<std::string, int> target;

  static TrackDropTarget track(std::string id) { return {std::move(id)}; }
  static TrackDropTarget newTrackAt(int index) { return {index}; }
  const std::string* trackId() const { return std::get_if<std::string>(&target); }
  const int* newTrackIndex() const { return std::get_if<int>(&target); }
  bool operator==(const TrackDropTarget&) const = default;
};

}  // namespace tandrel
