#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tandrel {

// Monotonic time and one-shot timers for main-thread logic (the timeline
// controller's saves, the carousel's advance). The application uses the GLib
// main loop's; tests drive a manual one (tests/support/manual_clock.h).
class TimerClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using TimerId = uint64_t;  // 0 is never a timer
  virtual ~TimerClock() = default;

  virtual TimePoint now() const = 0;
  // Runs fire once, on the main loop, after the delay.
  virtual TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  // Cancels a timer that has not fired; nothing for 0 or a fired one.
  virtual void cancelTimer(TimerId id) = 0;
};

// steady_clock and g_timeout sources on the default main context.
std::shared_ptr<TimerClock> mainLoopTimerClock();

}  // namespace tandrel
