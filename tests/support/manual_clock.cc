/*
 * Keeps simulated time: startTimer files a deadline counted from the current time, and advance
 * steps through the deadlines it reaches.
 */
#include "support/manual_clock.h"

#include <algorithm>

namespace tandrel::testing {

EditClock::TimerId ManualClock::startTimer(std::chrono::milliseconds delay,
                                           std::function<void()> fire) {
  const TimerId id = nextId_++;
  timers_[id] = Timer{now_ + delay, std::move(fire)};
  return id;
}

void ManualClock::advance(int64_t ms) {
  const TimePoint end = now_ + std::chrono::milliseconds(ms);
  while (true) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      // The strict comparison lets the lower id, started earlier, win a tie.
      if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    now_ = std::max(now_, next->second.due);
    // Taken out before the call, so the callback may itself start or cancel timers.
    auto fire = std::move(next->second.fire);
    timers_.erase(next);
    fire();
  }
  now_ = end;
}

}  // namespace tandrel::testing
