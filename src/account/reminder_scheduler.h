#pragma once

#include <chrono>
#include <functional>

namespace tandrel {

// Runs the upload-reminder check every period on the main loop, and once at
// start. The check itself is a hook until the posting schedule's reminders
// fill it. Main thread only.
class ReminderScheduler {
 public:
  using Check = std::function<void()>;

  explicit ReminderScheduler(Check check = nullptr,
                             std::chrono::seconds period = std::chrono::seconds(30));
  ~ReminderScheduler();
  ReminderScheduler(const ReminderScheduler&) = delete;
  ReminderScheduler& operator=(const ReminderScheduler&) = delete;

  // Creates the periodic timer (only on the first call) and runs one check.
  void start();
  bool started() const { return timer_ != 0; }
  // Runs a check unless one is running; a failing check is logged.
  void checkNow();

 private:
  Check check_;
  std::chrono::seconds period_;
  unsigned timer_ = 0;
  bool checking_ = false;
};

}  // namespace tandrel
