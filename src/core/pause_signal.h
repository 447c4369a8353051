#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tandrel {

// A boolean that tells program runs to suspend (true) or resume (false).
// Copies share one state. Every method is thread-safe; listeners run on the
// thread that calls set, outside the lock.
class PauseSignal {
 public:
  using Listener = std::function<void(bool paused)>;

  PauseSignal() : state_(std::make_shared<State>()) {}

  bool value() const;
  // Stores and broadcasts the value when it differs from the current one.
  void set(bool paused) const;
  // Returns an id for unsubscribe. The listener hears later changes only.
  int subscribe(Listener listener) const;
  // After this returns no call of that listener starts; one already running
  // on another thread may still finish.
  void unsubscribe(int id) const;

 private:
  // mutex guards value, nextId and listeners.
  struct State {
    std::mutex mutex;
    bool value = false;
    int nextId = 1;
    std::map<int, std::shared_ptr<Listener>> listeners;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tandrel
