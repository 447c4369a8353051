#pragma once

#include <exception>
#include <stdexcept>
#include <utility>
#include <variant>

namespace tandrel {

// The state of a value created asynchronously: loading, a value, or the error
// its creation failed with. While it is created again, the previous value or
// error stays, marked as refreshing.
template <class T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(Loading{}); }
  static AsyncValue data(T value) { return AsyncValue(std::move(value)); }
  static AsyncValue failure(std::exception_ptr error) { return AsyncValue(std::move(error)); }

  // The same value or error, marked as being created again; loading stays
  // loading.
  AsyncValue refreshing() const {
    AsyncValue copy = *this;
    copy.refreshing_ = !isLoading();
    return copy;
  }

  // Neither a value nor an error yet.
  bool isLoading() const { return std::holds_alternative<Loading>(state_); }
  // A previous value or error is shown while the value is created again.
  bool isRefreshing() const { return refreshing_; }
  bool hasValue() const { return std::holds_alternative<T>(state_); }
  bool hasError() const { return std::holds_alternative<std::exception_ptr>(state_); }

  // The value; rethrows the error, and throws std::logic_error while loading.
  const T& value() const {
    if (hasError()) std::rethrow_exception(std::get<std::exception_ptr>(state_));
    if (isLoading()) throw std::logic_error("value read while still loading");
    return std::get<T>(state_);
  }
  const T* valueOrNull() const { return std::get_if<T>(&state_); }
  // The error, or null when there is none.
  std::exception_ptr error() const {
    auto error = std::get_if<std::exception_ptr>(&state_);
    return error ? *error : nullptr;
  }

 private:
  struct Loading {};
  template <class V>
  explicit AsyncValue(V state) : state_(std::move(state)) {}
  std::variant<Loading, T, std::exception_ptr> state_;
  bool refreshing_ = false;
};

}  // namespace tandrel
