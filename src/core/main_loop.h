#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/export.h"

namespace tandrel {

// Outcome of work that may fail: a value or the exception it threw.
template <class T>
class Result {
 public:
  static Result success(T value) { return Result(std::move(value), nullptr); }
  static Result failure(std::exception_ptr error) { return Result(std::nullopt, std::move(error)); }

  bool ok() const { return !error_; }
  // The value; rethrows the error when the work failed.
  const T& value() const& {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }
  T&& value() && {
    if (error_) std::rethrow_exception(error_);
    return std::move(*value_);
  }
  const std::exception_ptr& error() const { return error_; }

 private:
  Result(std::optional<T> value, std::exception_ptr error)
      : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <>
class Result<void> {
 public:
  static Result success() { return Result(nullptr); }
  static Result failure(std::exception_ptr error) { return Result(std::move(error)); }
  bool ok() const { return !error_; }
  void value() const {
    if (error_) std::rethrow_exception(error_);
  }
  const std::exception_ptr& error() const { return error_; }

 private:
  explicit Result(std::exception_ptr error) : error_(std::move(error)) {}
  std::exception_ptr error_;
};

// Runs fn on the GLib default main context (the GTK main thread), always
// later, never inside the caller. Thread-safe. fn runs under runGuarded.
void postToMain(std::function<void()> fn);

// Runs work on the shared worker pool; done receives its Result on the main
// loop. Thread-safe.
void runOnWorker(std::function<void()> work);

template <class Work, class Done>
void runInBackground(Work work, Done done) {
  using T = std::invoke_result_t<Work&>;
  runOnWorker([work = std::move(work), done = std::move(done)]() mutable {
    if constexpr (std::is_void_v<T>) {
      auto result = Result<void>::success();
      try {
        work();
      } catch (...) {
        result = Result<void>::failure(std::current_exception());
      }
      postToMain([done = std::move(done), result]() mutable { done(result); });
    } else {
      std::optional<Result<T>> result;
      try {
        result.emplace(Result<T>::success(work()));
      } catch (...) {
        result.emplace(Result<T>::failure(std::current_exception()));
      }
      postToMain(
          [done = std::move(done), r = std::move(*result)]() mutable { done(std::move(r)); });
    }
  });
}

// The one guard for application code called from a C callback (GLib/GTK
// signals, idles, timeouts): any exception is logged on "Uncaught" at SEVERE
// with a stack trace and swallowed, so the program keeps running.
TANDREL_EXPORT void runGuarded(const std::function<void()>& fn) noexcept;

// True on the thread that owns the GLib default main context.
bool isMainThread();

// Iterates the default main context until pred() holds or the time-out (ms)
// passes; for tests and blocking start-up steps. Returns pred().
bool runMainLoopUntil(const std::function<bool()>& pred, int timeoutMs);

}  // namespace tandrel
