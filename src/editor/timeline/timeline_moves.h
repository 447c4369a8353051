#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "timeline/item_lookup.h"
#include "timeline/ops/segment_bounds.h"
#include "timeline/overlay_items.h"
#include "timeline/selected_item.h"
#include "timeline/timed_clips.h"
#include "timeline/track_helpers.h"

namespace tandrel {

class TimelineController;
struct MediaAsset;
struct ReelComposition;
struct TimelineLane;
struct TimelineTile;

// Where a thing dragged over the lanes would land: a lane, or a boundary
// between lanes where a new video track would be made (boundary i lies
// above lane i). At most one is set.
struct LaneTarget {
  std::optional<std::size_t> lane;
  std::optional<std::size_t> boundary;
  bool operator==(const LaneTarget&) const = default;
};

// The track id a drop on a lane passes: "__main__" on the main lane, the
// track's id on a track lane, none on caption lanes and below the lanes.
std::optional<std::string> laneTrackId(std::span<const TimelineLane> lanes, std::size_t lane);

// Whether a main segment or overlay video clip may land on the lane: an
// unlocked video track, or the unlocked main lane for a video clip whose
// asset is known.
bool laneAcceptsVideo(const TimelineLane& lane, const TimelineTile& tile,
                      const std::map<std::string, MediaAsset>& assetsById);

// The target of a moved main segment or overlay video clip with the pointer
// at lanes-area height y (the ruler is the first 22 px): over the ruler a
// new track at the top; in the top or bottom 30 % of a lane above the main
// lane a boundary; else the lane when it accepts the tile. Nothing over the
// source lane or below the last lane.
LaneTarget segmentDropTarget(std::span<const TimelineLane> lanes, const TimelineTile& tile,
                             std::size_t sourceLane, double y,
                             const std::map<std::string, MediaAsset>& assetsById);

// The lane a moved image, text, audio or effect clip is over: from the
// source lane, one lane on for every half lane the pointer moved past.
std::size_t halfLaneTarget(std::span<const TimelineLane> lanes, std::size_t sourceLane, double dy);

// The target of a caption line moved from the caption lane sourceLane with
// the pointer at lanes-area height y: over the ruler, or in the top 30 % of
// the first caption lane, a new caption lane above it (boundary), unless
// the line is alone in that lane already; another caption lane; a track
// lane that is neither an audio track nor locked. Nothing over the source
// lane, the main lane and below the lanes, nor without caption lanes.
LaneTarget captionDropTarget(std::span<const TimelineLane> lanes, std::size_t sourceLane, double y);

// Applies a finished caption line move under the key: a boundary takes the
// line to a new caption lane, another caption lane to that lane, a track
// lane turns it into a text overlay there (or on a new text track above a
// track of another kind), which is then selected. False when nothing
// changed.
bool finishCaptionMove(TimelineController& controller, const std::string& lineId,
                       std::span<const TimelineLane> lanes, std::size_t sourceLane,
                       const LaneTarget& target, const std::string& key);

// The index in the composition's track list of a new track made at a lane
// boundary: just above the track of the lane below the boundary, else just
// below the nearest track lane above it, else 0.
int newTrackIndex(std::span<const TimelineLane> lanes, const ReelComposition& composition,
                  std::size_t boundary);

// "track-" and the microseconds since the epoch, raised until no track of
// the composition has the id (a clock set back, or two tracks made in one
// microsecond, would otherwise give two tracks one id).
std::string newTrackId(const ReelComposition& composition,
                       const std::function<int64_t()>& epochMicros);
int64_t epochMicrosNow();

// Takes a moved main segment or video clip to the lane or new track of the
// target (nothing when the target is its own lane or none) and selects what
// it became. True when it moved.
bool finishSegmentMove(TimelineController& controller, const TimelineTile& tile,
                       std::span<const TimelineLane> lanes, std::size_t sourceLane,
                       const LaneTarget& target, int64_t startMs,
                       const std::map<std::string, MediaAsset>& assetsById,
                       const std::function<std::string()>& makeTrackId);

// Takes a moved image, text, audio or effect clip to the track of the drop
// lane when that track is free over the item's span; the controller refuses
// a track of the wrong kind or a locked one. True when it moved.
bool finishItemMove(TimelineController& controller, const std::string& itemId,
                    std::span<const TimelineLane> lanes, std::size_t sourceLane,
                    std::optional<std::size_t> dropLane);

// An overlay item as edited by a gesture.
using EditedItem = std::variant<VideoClip, ImageOverlay, TextOverlay, AudioClip, EffectClip>;

// The select tool's trim of one edge of an overlay item by delta ms: at
// least 200 ms stay; a video clip's left edge moves its in point by
// round(delta × speed), an audio clip's its offset. None for the left edge
// of an audio clip with remix pieces.
std::optional<EditedItem> trimItemEdge(const ItemRef& item, SegmentEdge edge, int64_t delta);

// Commits an edited item (its linked clips follow).
void commitEditedItem(TimelineController& controller, const EditedItem& item,
                      const std::optional<std::string>& key,
                      const SourceDurationLookup& sourceDuration);

}  // namespace tandrel
