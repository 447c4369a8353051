#pragma once

#include <cstdint>

namespace tandrel {

class TimelineController;

// A freeze frame held for 3 s more at the playhead.
inline constexpr int64_t kFreezeFrameHoldMs = 3000;

// Holds the frame at the playhead for 3 s: the segment playing there (the
// incoming one inside a transition, the first before it) is split at the
// playhead when more than 300 ms of it remain, then its first part gets
// 3000 ms more hold, committed as its own undo step. Near the segment's end,
// or when the split is refused, the hold goes to the segment's end. False
// without segments.
bool freezeFrameAtPlayhead(TimelineController& controller, int64_t playheadMs);

}  // namespace tandrel
