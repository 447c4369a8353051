#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "timeline/item_lookup.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;
struct Track;

// Start (inclusive) and end (exclusive) of an item on the timeline, in ms.
std::pair<int64_t, int64_t> timelineItemSpan(const ItemRef& item);

// The track kinds that can hold an item, the kind of a track made for it first.
std::vector<TrackKind> allowedTrackKinds(const ItemRef& item);

// The items whose track id is the given one (disabled ones too): videos,
// images, texts, audio clips, effects, each in composition order.
std::vector<ItemRef> itemsOnTrack(const ReelComposition& composition, const std::string& trackId);

// Whether nothing on the track but the ignored item overlaps [start, end).
// Spans that only touch do not collide.
bool isTrackFree(const ReelComposition& composition, const std::string& trackId, int64_t startMs,
                 int64_t endMs, const std::optional<std::string>& ignoredId = std::nullopt);

// The track an item spanning [start, end) goes on: the preferred track when it
// is listed, of an allowed kind, unlocked and free; else the first such
// listed track; else a new track of the first allowed kind with `newTrackId`,
// committed as its own undo step. The main track is never chosen: its items
// are the main sequence, and an overlay placed there would be moved to a
// default track by the next load.
std::string trackForSpan(TimelineController& controller, const std::vector<TrackKind>& allowed,
                         int64_t startMs, int64_t endMs, const std::string& newTrackId,
                         const std::optional<std::string>& preferredTrackId = std::nullopt);

// Appends a track named "<kind label> <n>" (n = tracks of the kind + 1);
// commits; answers the id.
std::string addTrack(TimelineController& controller, TrackKind kind, std::string id);

// Stores the track in place of every track with its id ("__main__": the main
// track) and commits with the key, also when no track matched.
void updateTrack(TimelineController& controller, const Track& track,
                 std::optional<std::string> key = std::nullopt);

// Removes the track and every item on it; commits.
void deleteTrack(TimelineController& controller, const std::string& trackId);

// Moves the first track with the id to the index (limited to the list);
// commits. Nothing when no track has the id.
void moveTrack(TimelineController& controller, const std::string& trackId, int index);

}  // namespace tandrel
