#pragma once

#include <functional>
#include <utility>

namespace tandrel {

// Ends one registration when destroyed or cancelled. Move-only. Safe to
// destroy after the source it came from is gone. Main thread.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto fn = std::exchange(cancel_, nullptr)) fn();
  }

 private:
  std::function<void()> cancel_;
};

}  // namespace tandrel
