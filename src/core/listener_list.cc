/*
 * Keeps listeners in shared slots; the removal callback made by add() holds weak pointers, so it
 * may outlive the list, and it clears the flag that notify() checks.
 */
#include "core/listener_list.h"

#include <algorithm>
#include <utility>

namespace tandrel {

ListenerList::ListenerList() : slots_(std::make_shared<Slots>()) {}

Subscription ListenerList::add(std::function<void()> listener) {
  auto slot = std::make_shared<Slot>(Slot{std::move(listener)});
  slots_->push_back(slot);
  return Subscription(
      [weakSlots = std::weak_ptr<Slots>(slots_), weakSlot = std::weak_ptr<Slot>(slot)] {
        auto slot = weakSlot.lock();
        if (!slot) return;
        slot->active = false;
        if (auto slots = weakSlots.lock()) std::erase(*slots, slot);
      });
}

void ListenerList::notify() {
  // A copy: listeners may add or remove listeners, or destroy this list.
  const Slots snapshot = *slots_;
  // The snapshot keeps a slot alive while its listener runs, even if that listener removes itself.
  for (const auto& slot : snapshot) {
    if (slot->active) slot->listener();
  }
}

}  // namespace tandrel
