#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace tandrel {

// The J/K/L shuttle's rates: integer multiples of normal speed, negative
// backwards, 0 when paused. L from pause plays normally, then 2, 4, 8, 8;
// from a reverse shuttle it returns to normal playback.
int nextForwardRate(int rate);
// J from pause or normal playback gives -1, then -2, -4, -8, -8.
int nextReverseRate(int rate);

// Where a shuttle at rate moving for elapsedMs from positionMs lands on a
// timeline of lengthMs: clamped to the timeline, or, with a loop range
// whose start is below its end, wrapped inside it (past the end it goes on
// from the start, before the start from the end).
int64_t shuttlePosition(int64_t positionMs, int rate, int64_t elapsedMs, int64_t lengthMs,
                        std::optional<std::pair<int64_t, int64_t>> loopRange = std::nullopt);

}  // namespace tandrel
