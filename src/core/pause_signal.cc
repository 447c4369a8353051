/*
 * Keeps a shared flag and tells subscribers when it changes. All copies work on one State, so a
 * set through one copy reaches listeners added through another.
 */
#include "core/pause_signal.h"

#include <vector>

namespace tandrel {

bool PauseSignal::value() const {
  std::lock_guard lock(state_->mutex);
  return state_->value;
}

void PauseSignal::set(bool paused) const {
  // Listeners are copied under the lock and called after it, so they may call back into the
  // signal. Setting true twice calls them once.
  std::vector<std::shared_ptr<Listener>> listeners;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->value == paused) return;
    state_->value = paused;
    for (const auto& [id, listener] : state_->listeners) listeners.push_back(listener);
  }
  for (const auto& listener : listeners) (*listener)(paused);
}

int PauseSignal::subscribe(Listener listener) const {
  std::lock_guard lock(state_->mutex);
  const int id = state_->nextId++;
  state_->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void PauseSignal::unsubscribe(int id) const {
  std::lock_guard lock(state_->mutex);
  state_->listeners.erase(id);
}

}  // namespace tandrel
