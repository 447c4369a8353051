#pragma once

#include <string>

namespace tandrel {

class Messenger;

// Desktop notifications through the notifications plug-in. Without the
// plug-in, or when it cannot show notifications, show does nothing.
// Thread-safe: a call from a worker waits for the main loop's answer.
class DesktopNotifications {
 public:
  // Without a messenger (tests, no runner) notifications are unavailable.
  explicit DesktopNotifications(Messenger* messenger) : messenger_(messenger) {}

  // The channel's method "show" with {"title", "body"}; never throws.
  void show(const std::string& title, const std::string& body) const;

 private:
  Messenger* messenger_;
};

}  // namespace tandrel
