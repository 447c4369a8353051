#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/main_loop.h"

namespace tandrel {

void logDetachedTaskFailure(const std::exception_ptr& error) noexcept;

// An asynchronous operation written as a coroutine. It starts at once, in
// the caller, and runs until its first wait; whoever awaits it is resumed
// where it ends, on the same thread. A task that is dropped before it ends
// runs on by itself ("not awaited"); its failure is then logged on
// "Uncaught". Awaited at most once. Main thread only.
template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle handle) noexcept {
      auto& promise = handle.promise();
      if (promise.continuation) return promise.continuation;
      if (promise.detached) {
        if (!promise.result->ok()) logDetachedTaskFailure(promise.result->error());
        handle.destroy();
      }
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };

  struct PromiseBase {
    std::optional<Result<T>> result;
    std::coroutine_handle<> continuation;
    bool detached = false;
    std::suspend_never initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { result.emplace(Result<T>::failure(std::current_exception())); }
  };

  struct ValuePromise : PromiseBase {
    void return_value(T value) { this->result.emplace(Result<T>::success(std::move(value))); }
  };
  struct VoidPromise : PromiseBase {
    void return_void() { this->result.emplace(Result<void>::success()); }
  };

  struct promise_type : std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise> {
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { release(); }

  bool valid() const { return bool(handle_); }
  bool done() const { return handle_ && handle_.done(); }

  bool await_ready() const noexcept { return handle_.done(); }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
  }
  T await_resume() {
    auto result = std::move(*handle_.promise().result);
    if constexpr (std::is_void_v<T>) {
      result.value();
    } else {
      return std::move(result).value();
    }
  }

 private:
  explicit Task(Handle handle) : handle_(handle) {}

  void release() {
    if (!handle_) return;
    if (handle_.done()) {
      // Failed and never awaited: the failure would be lost otherwise.
      const auto& result = handle_.promise().result;
      if (result && !result->ok()) logDetachedTaskFailure(result->error());
      handle_.destroy();
    } else {
      handle_.promise().detached = true;
    }
    handle_ = {};
  }

  Handle handle_;
};

// Drops a task on purpose: it runs on by itself.
template <class T>
void detach(Task<T> task) {
  (void)task;
}

}  // namespace tandrel
