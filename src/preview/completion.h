#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/main_loop.h"
#include "core/work_cpu.h"

namespace tandrel {

// A one-shot outcome that one coroutine awaits and someone else delivers
// later (an mpv reply, a stream event, a time-out). Copies share the state.
// The first complete() or fail() counts; the awaiting coroutine is resumed
// inside that call, its CPU time counted to the kind of work it was doing
// when it began to wait (work_cpu.h). Main thread only.
template <class T>
class Completion {
 public:
  Completion() : state_(std::make_shared<State>()) {}

  bool finished() const { return state_->result.has_value(); }

  void complete(T value) { finish(Result<T>::success(std::move(value))); }
  void fail(std::exception_ptr error) { finish(Result<T>::failure(std::move(error))); }

  bool await_ready() const noexcept { return finished(); }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept {
    state_->waiter = awaiting;
    state_->kind = currentWorkKind();
  }
  T await_resume() { return std::move(*state_->result).value(); }

 private:
  struct State {
    std::optional<Result<T>> result;
    std::coroutine_handle<> waiter;
    WorkKind kind = WorkKind::other;
  };

  void finish(Result<T> result) {
    if (finished()) return;
    // The waiter may drop the last other copy: keep the state alive.
    auto state = state_;
    state->result.emplace(std::move(result));
    if (auto waiter = std::exchange(state->waiter, {})) {
      const WorkScope work(state->kind);
      waiter.resume();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace tandrel
