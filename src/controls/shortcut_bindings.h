#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "controls/key_activator.h"

namespace tandrel {

// An ordered list of key activators and their callbacks: the first entry
// whose activator accepts a press wins, so insertion order decides between
// entries that accept the same press.
class ShortcutBindings {
 public:
  using Callback = std::function<void()>;

  void add(KeyActivator activator, Callback callback);
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }

  // Handles a key-down (repeat false) or key-repeat that the focused content
  // left unhandled; answers whether a binding took it. Space over a zoomed or
  // panning preview hands the callback to the preview on key-down (it runs on
  // release without a drag) and does nothing on repeat; everything else runs
  // at once.
  bool dispatch(const KeyPress& press, bool repeat) const;

 private:
  std::vector<std::pair<KeyActivator, Callback>> entries_;
};

}  // namespace tandrel
