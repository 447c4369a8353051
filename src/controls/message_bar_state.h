#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

// One message of the floating message bar.
struct BarMessage {
  std::string text;
  bool error = false;
  bool operator==(const BarMessage&) const = default;
};

// Which message the bar shows. A new message replaces the shown one at once
// (no queue); each shown message gets a ticket, and only the ticket of the
// message still shown can hide it, so the time-out of a replaced message
// never hides its successor.
class MessageBarState {
 public:
  static constexpr int kVisibleMs = 4000;

  // Shows the message and returns its ticket.
  std::uint64_t show(BarMessage message);
  // Hides the message of the ticket if it is still shown; true when it was.
  bool expire(std::uint64_t ticket);
  const std::optional<BarMessage>& current() const { return current_; }

 private:
  std::optional<BarMessage> current_;
  std::uint64_t ticket_ = 0;
};

}  // namespace tandrel
