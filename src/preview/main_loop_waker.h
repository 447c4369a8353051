#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace tandrel {

// A C callback target for libraries that call back on their own threads to
// say that work is waiting: wake() posts at most one call of the handler to
// the main loop at a time and does nothing else. The handler runs on the
// main thread and not at all once disarm() was called or the waker is gone.
class MainLoopWaker {
 public:
  static std::shared_ptr<MainLoopWaker> create(std::function<void()> handler);

  // The C callback; data is the waker's raw pointer. Thread-safe.
  static void wake(void* data);
  // Main thread only.
  void disarm() { handler_ = nullptr; }

 private:
  explicit MainLoopWaker(std::function<void()> handler) : handler_(std::move(handler)) {}

  std::atomic<bool> pending_{false};
  std::weak_ptr<MainLoopWaker> self_;
  // Read and changed on the main thread only.
  std::function<void()> handler_;
};

}  // namespace tandrel
