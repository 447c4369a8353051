#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tandrel {

class TimelineController;

// Removes the markers within 50 ms of the time, or adds one there; commits.
void toggleMarkerAt(TimelineController& controller, int64_t timeMs);
// Adds each time that is not negative and not within 50 ms of a marker
// (those added here included); commits once when any was added. Answers how
// many were added.
int addMarkers(TimelineController& controller, const std::vector<int64_t>& timesMs);
// 0, the timeline length, and the start and end of every placement and item
// (disabled ones too): ascending, distinct.
std::vector<int64_t> editPoints(const TimelineController& controller);
// The nearest edit point more than 1 ms before (backwards) or after the time.
std::optional<int64_t> adjacentEditPoint(const TimelineController& controller, int64_t timeMs,
                                         bool backwards = false);
// The in and out marks (view state: nothing is committed). Setting the in
// mark at or after the out mark clears the out mark, and the reverse;
// listeners are told each time.
void setMarkIn(TimelineController& controller, int64_t timeMs);
void setMarkOut(TimelineController& controller, int64_t timeMs);
// Clears both marks when either is set; else nothing (nobody is told).
void clearMarks(TimelineController& controller);
// Mark-in .. mark-out limited to the timeline, when either is set and the
// span is not empty.
std::optional<std::pair<int64_t, int64_t>> markedRange(const TimelineController& controller);

}  // namespace tandrel
