#pragma once

#include <functional>
#include <memory>

namespace tandrel {

// Calls onResume on the main loop each time the machine wakes from suspend,
// as the login manager announces on the system bus (PrepareForSleep with
// false). Main-loop timers stand still during suspend, so timed work asks
// for this to catch up at once. Without a system bus or a login manager it
// watches nothing (logged at FINE). Connects asynchronously; main thread
// only; destroying it ends the watch.
class SleepResumeWatch {
 public:
  explicit SleepResumeWatch(std::function<void()> onResume);
  ~SleepResumeWatch();
  SleepResumeWatch(const SleepResumeWatch&) = delete;
  SleepResumeWatch& operator=(const SleepResumeWatch&) = delete;

  // True once the signal is subscribed.
  bool watching() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tandrel
