#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/subscription.h"

namespace tandrel {

// Listeners without arguments, called in the order they were added. A
// listener removed during notify() is not called afterwards; one added during
// notify() is first called by the next notify(). Main thread only.
class ListenerList {
 public:
  ListenerList();
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  [[nodiscard]] Subscription add(std::function<void()> listener);
  void notify();
  bool empty() const { return slots_->empty(); }

 private:
  struct Slot {
    std::function<void()> listener;
    bool active = true;
  };
  using Slots = std::vector<std::shared_ptr<Slot>>;
  std::shared_ptr<Slots> slots_;
};

}  // namespace tandrel
