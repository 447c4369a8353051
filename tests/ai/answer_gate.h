#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/ui/widgets.h"

namespace tandrel::testing {

// Holds the fake server's answers until the test opens it, so that a
// running generation can be looked at. Thread-safe.
class AnswerGate {
 public:
  ~AnswerGate() { open(); }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  // Waits until opened (at most the tests' wait limit); counts the waiters.
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    opened_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return open_; });
  }
  bool reached() {
    std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

}  // namespace tandrel::testing
