#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

class TimelineController;
struct ReelComposition;

// Moving overlay items in time. Items on locked tracks stay put; while
// linkage is on, linked video and audio clips follow, and an audio clip
// linked to a main-sequence segment moves that segment instead.

// The main-sequence segment an audio clip is linked to (by the link id in the
// segment's stored settings); none while linkage is off.
std::optional<std::string> linkedSegmentOf(const TimelineController& controller,
                                           const std::string& itemId);

// True when the item has linked items (the view marks such items).
bool hasLinkedItems(const TimelineController& controller, const std::string& itemId);

// The share of a wished shift of a segment that fits into the free time
// around it; 0 while the magnet is on, the main track is locked or the
// segment is not laid out.
int64_t allowedSegmentShift(const TimelineController& controller, const std::string& segmentId,
                            int64_t wishedShiftMs);

// The composition with its gaps rewritten so the segment starts shiftMs
// later (earlier when negative) and the others keep their current starts.
ReelComposition shiftSegment(const TimelineController& controller,
                             const ReelComposition& composition, const std::string& segmentId,
                             int64_t shiftMs);

// Moves each listed item (id, start) to start + delta, the delta raised so no
// item starts before 0. Items that are missing, locked or linked to a
// segment are left out. A drag passes the starts at its beginning; a nudge
// the current ones. False, committing nothing, when nothing moves.
bool moveItems(TimelineController& controller,
               const std::vector<std::pair<std::string, int64_t>>& starts, int64_t deltaMs,
               const std::optional<std::string>& key);

// Moves one item to a new start (at least 0) and/or track; linked clips
// follow the move. False, committing nothing, when the item or track is
// missing, the track cannot hold the item (the main track holds none),
// either track is locked, or a segment-linked clip finds no room to move its
// segment.
bool retimeItem(TimelineController& controller, const std::string& itemId,
                const std::optional<std::string>& key,
                std::optional<int64_t> startMs = std::nullopt,
                std::optional<std::string> trackId = std::nullopt);

}  // namespace tandrel
