#pragma once

#include <functional>

namespace tandrel {

// Ends one registration (a listener, a watched query) when destroyed or
// cancelled. Move-only. Safe to destroy after what it registered with is
// gone. Main thread.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel();

 private:
  std::function<void()> cancel_;
};

}  // namespace tandrel
