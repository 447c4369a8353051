#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/subscription.h"
#include "core/timer_clock.h"
#include "preview/completion.h"
#include "preview/task.h"

namespace tandrel {

// The events of one kind of a media player (positions, durations, playing
// flags): listeners hear each event in the order they subscribed, and
// firstWhere() waits for the first event that meets a condition. Main thread
// only.
template <class T>
class EventStream {
 public:
  explicit EventStream(std::shared_ptr<TimerClock> clock) : clock_(std::move(clock)) {}
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  ~EventStream() {
    failWaiters(std::make_exception_ptr(std::runtime_error("the media player is gone")));
  }

  [[nodiscard]] Subscription listen(std::function<void(const T&)> listener) {
    auto entry = std::make_shared<Listener>(Listener{std::move(listener)});
    listeners_.push_back(entry);
    return Subscription([weak = std::weak_ptr<Listener>(entry)] {
      if (auto entry = weak.lock()) entry->active = false;
    });
  }

  // The first event from now on for which condition holds, or none when
  // the time-out passes first. Fails with the error given to failWaiters().
  Task<std::optional<T>> firstWhere(std::function<bool(const T&)> condition,
                                    std::chrono::milliseconds timeout) {
    auto waiter = std::make_shared<Waiter>();
    waiter->condition = std::move(condition);
    waiter->timer = clock_->startTimer(timeout, [this, weak = std::weak_ptr<Waiter>(waiter)] {
      auto waiter = weak.lock();
      if (!waiter) return;
      waiter->timer = 0;
      drop(waiter);
      waiter->done.complete(std::nullopt);
    });
    waiters_.push_back(waiter);
    co_return co_await waiter->done;
  }

  void emit(const T& value) {
    // Listeners may subscribe or cancel while they are told.
    const auto listeners = listeners_;
    for (const auto& entry : listeners) {
      if (entry->active) entry->listener(value);
    }
    std::erase_if(listeners_, [](const auto& entry) { return !entry->active; });
    std::vector<std::shared_ptr<Waiter>> met;
    for (const auto& waiter : waiters_) {
      if (waiter->condition(value)) met.push_back(waiter);
    }
    for (const auto& waiter : met) {
      drop(waiter);
      waiter->done.complete(value);
    }
  }

  // Ends every pending firstWhere(): with the error, or as timed out when it
  // is null.
  void failWaiters(const std::exception_ptr& error) {
    auto waiters = std::exchange(waiters_, {});
    for (const auto& waiter : waiters) {
      cancelTimer(*waiter);
      if (error) {
        waiter->done.fail(error);
      } else {
        waiter->done.complete(std::nullopt);
      }
    }
  }

 private:
  struct Listener {
    std::function<void(const T&)> listener;
    bool active = true;
  };
  struct Waiter {
    std::function<bool(const T&)> condition;
    Completion<std::optional<T>> done;
    TimerClock::TimerId timer = 0;
  };

  void cancelTimer(Waiter& waiter) {
    if (waiter.timer != 0) clock_->cancelTimer(std::exchange(waiter.timer, 0));
  }
  void drop(const std::shared_ptr<Waiter>& waiter) {
    cancelTimer(*waiter);
    std::erase(waiters_, waiter);
  }

  std::shared_ptr<TimerClock> clock_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace tandrel
