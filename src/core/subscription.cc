/*
 * Passes a single cancel callback between owners so that it runs at most once.
 */
#include "core/subscription.h"

#include <utility>

namespace tandrel {

Subscription::Subscription(Subscription&& other) noexcept : cancel_(std::move(other.cancel_)) {
  other.cancel_ = nullptr;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // Ends the registration held so far before taking over the other.
    cancel();
    cancel_ = std::move(other.cancel_);
    other.cancel_ = nullptr;
  }
  return *this;
}

void Subscription::cancel() {
  // Emptied before the call, so a nested cancel() finds nothing to run.
  if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
}

}  // namespace tandrel
