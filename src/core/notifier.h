#pragma once

#include <utility>

#include "core/listener_list.h"

namespace tandrel {

// A state holder whose operations replace its state; every replacement tells
// the listeners, also when the new state equals the old one. Subclasses add
// the operations. Main thread only.
template <class State>
class Notifier {
 public:
  using StateType = State;

  explicit Notifier(State initial = State{}) : state_(std::move(initial)) {}
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  virtual ~Notifier() = default;

  const State& state() const { return state_; }
  [[nodiscard]] Subscription listen(std::function<void()> listener) {
    return listeners_.add(std::move(listener));
  }

 protected:
  void setState(State next) {
    state_ = std::move(next);
    listeners_.notify();
  }

 private:
  State state_;
  ListenerList listeners_;
};

// A notifier whose one operation is replacing the value.
template <class T>
class ValueNotifier : public Notifier<T> {
 public:
  using Notifier<T>::Notifier;
  void set(T value) { this->setState(std::move(value)); }
};

}  // namespace tandrel
