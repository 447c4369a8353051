#pragma once

#include <cstdint>

namespace tandrel {

class TimelineController;

// Splits the segment playing at a timeline time (the incoming one inside a
// transition) into two parts of at least 300 ms of source, commits, and
// selects the piece that plays second. False, committing nothing, on a locked
// main track, where no segment plays, or when a part would be too short.
bool splitSegmentAt(TimelineController& controller, int64_t timeMs);

}  // namespace tandrel
