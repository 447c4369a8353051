/*
 * Steps the shuttle's speed and works out where it lands, as pure functions without state.
 */
#include "preview/shuttle.h"

#include <algorithm>

namespace tandrel {

int nextForwardRate(int rate) { return rate > 0 ? std::min(std::max(2 * rate, 1), 8) : 1; }

int nextReverseRate(int rate) { return rate < 0 ? std::max(std::min(2 * rate, -1), -8) : -1; }

int64_t shuttlePosition(int64_t positionMs, int rate, int64_t elapsedMs, int64_t lengthMs,
                        std::optional<std::pair<int64_t, int64_t>> loopRange) {
  const int64_t at = positionMs + rate * elapsedMs;
  if (loopRange && loopRange->first < loopRange->second) {
    const auto [start, end] = *loopRange;
    const int64_t span = end - start;
    // In a loop from 1000 to 3000, 500 lands on 2500. A whole number of spans before the start
    // lands on the end itself.
    if (at < start) return end - (start - at) % span;
    if (at >= end) return start + (at - end) % span;
    return at;
  }
  return std::clamp<int64_t>(at, 0, std::max<int64_t>(lengthMs, 0));
}

}  // namespace tandrel
