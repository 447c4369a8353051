#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "core/delete_retry.h"

namespace tandrel::testing {

// Retry timers that fire only when the test says so.
struct ManualRetryTimer {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> started;
  RetryTimer timer() {
    return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
      started.emplace_back(delay, std::move(fire));
    };
  }
  std::vector<std::chrono::milliseconds> delays() const {
    std::vector<std::chrono::milliseconds> out;
    for (const auto& [delay, fire] : started) out.push_back(delay);
    return out;
  }
  // A copy: the retry may start the next timer, which grows the list.
  void fireLast() {
    const auto fire = started.back().second;
    fire();
  }
};

}  // namespace tandrel::testing
