#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "timeline/media_facts.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;
struct TrackDropTarget;

// Moves a main-sequence segment to a video track (it becomes an overlay video
// under its id; its settings stay stored for a way back) or an overlay video
// clip to another video track or onto the main sequence (it becomes a clip
// segment placed by the drop time). A new track from the target is added only
// when the move succeeds. Answers the moved item, or nothing, committing
// nothing, when an item or track is locked, the target is not a free video
// track, the segment is the last one, or the media is unknown.
std::optional<SelectedItem> moveSegmentToTrack(
    TimelineController& controller, const std::string& itemId, const TrackDropTarget& target,
    const MediaLookup& media, std::optional<std::string> key,
    const std::function<std::string()>& makeTrackId, int64_t startMs);

}  // namespace tandrel
