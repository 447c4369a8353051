#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include "timeline/edit_clock.h"

namespace tandrel::testing {

// Time moves only when the test advances it; due timers fire in order.
class ManualClock final : public EditClock {
 public:
  TimePoint now() const override { return now_; }
  TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> fire) override;
  void cancelTimer(TimerId id) override { timers_.erase(id); }
  void advance(int64_t ms);
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  struct Timer {
    TimePoint due;
    std::function<void()> fire;
  };
  TimePoint now_{std::chrono::hours(1)};
  TimerId nextId_ = 1;
  std::map<TimerId, Timer> timers_;
};

}  // namespace tandrel::testing
