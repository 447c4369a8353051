#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/timer_clock.h"

namespace tandrel {

// Checks the power source now and every 20 s and sends each change (true = on
// battery), the first known state included; a state that cannot be told
// sends nothing. The read runs on a worker; a check while one is still
// running is skipped. Main thread; stops when destroyed.
class PowerSourceWatch {
 public:
  using Reader = std::function<std::optional<bool>()>;
  static constexpr std::chrono::seconds kInterval{20};

  PowerSourceWatch(std::shared_ptr<TimerClock> clock, Reader reader,
                   std::function<void(bool onBattery)> onChange);
  ~PowerSourceWatch();
  PowerSourceWatch(const PowerSourceWatch&) = delete;
  PowerSourceWatch& operator=(const PowerSourceWatch&) = delete;

 private:
  struct State;
  void check();
  void schedule();

  std::shared_ptr<TimerClock> clock_;
  std::shared_ptr<State> state_;
  TimerClock::TimerId timer_ = 0;
};

}  // namespace tandrel
