#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"

namespace tandrel {

class Messenger;

// Desktop notifications through the notifications plug-in. Set up on first
// use; while the plug-in cannot be set up, show does nothing (and the next
// call tries again). Click and button callbacks are kept per notification
// until the plug-in reports it closed, and run on the main thread.
// Thread-safe: a call from a worker waits for the main loop's answer; the
// shared state's mutex guards `ready` and the callbacks.
class TANDREL_EXPORT DesktopNotifications {
 public:
  using OnClick = std::function<void()>;
  // The index of the button, from 0.
  using OnAction = std::function<void(int index)>;

  // Without a messenger (tests, no runner) notifications are unavailable.
  explicit DesktopNotifications(Messenger* messenger);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Sets up the plug-in unless done; false (logged as a warning) when it
  // cannot be.
  bool ensureSetUp() const;
  bool ready() const;

  // Never throws; a notification that cannot be shown is logged.
  void show(const std::string& title, const std::string& body) const;
  // One button per text of actions, in order. Answers the notification's id,
  // or none when nothing was shown.
  std::optional<std::string> show(const std::string& title, const std::string& body,
                                  const std::vector<std::string>& actions, OnClick onClick,
                                  OnAction onAction) const;

  // Notifications whose callbacks are still kept (those shown with any).
  std::size_t openCount() const;

 private:
  struct State;
  Messenger* messenger_;
  std::shared_ptr<State> state_;
};

}  // namespace tandrel
