/*
 * Keeps the shown message and a counter; each show raises the counter, which makes earlier tickets
 * stale.
 */
#include "controls/message_bar_state.h"

#include <utility>

namespace tandrel {

std::uint64_t MessageBarState::show(BarMessage message) {
  current_ = std::move(message);
  return ++ticket_;
}

bool MessageBarState::expire(std::uint64_t ticket) {
  if (ticket != ticket_ || !current_) return false;
  current_.reset();
  return true;
}

}  // namespace tandrel
