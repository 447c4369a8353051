/*
 * Sends notifications to the plug-in over a method channel and routes its events back to
 * per-notification callbacks. show sets the plug-in up if needed, stores callbacks under a fresh
 * id, then asks for display; events later find them by that id. The callbacks live in State, which
 * the channel handler refers to weakly. Its mutex is held for short reads and writes, not across
 * channel calls or callbacks.
 */
#include "core/desktop_notifications.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "core/method_channel.h"
#include "core/uuid.h"

namespace tandrel {

struct DesktopNotifications::State {
  struct Callbacks {
    OnClick onClick;
    OnAction onAction;
  };
  mutable std::mutex mutex;
  bool ready = false;
  std::map<std::string, Callbacks> callbacks;

  // A plug-in event: {id, event: "click" | "action" | "closed", index}.
  void handleEvent(const nlohmann::json& arguments) {
    const auto id = arguments.at("id").get<std::string>();
    const auto event = arguments.at("event").get<std::string>();
    Callbacks found;
    {
      std::lock_guard lock(mutex);
      const auto it = callbacks.find(id);
      // Ignores ids without an entry, such as notifications shown without callbacks or already
      // closed.
      if (it == callbacks.end()) return;
      if (event == "closed") {
        callbacks.erase(it);
        return;
      }
      // Copied so that the callback runs unlocked: it may call show or openCount, which take this
      // non-recursive mutex. The entry stays, so further events still find it until "closed"
      // arrives.
      found = it->second;
    }
    if (event == "click" && found.onClick) found.onClick();
    if (event == "action" && found.onAction) found.onAction(arguments.at("index").get<int>());
  }
};

namespace {

const Logger& notificationsLog() { return logger("Notifications"); }

}  // namespace

DesktopNotifications::DesktopNotifications(Messenger* messenger)
    : messenger_(messenger), state_(std::make_shared<State>()) {
  if (!messenger_) return;
  MethodChannel(*messenger_, channels::kNotifications)
      .setMethodCallHandler(
          [weak = std::weak_ptr<State>(state_)](const std::string& method,
                                                const nlohmann::json& arguments) -> nlohmann::json {
            const auto state = weak.lock();
            // The handler holds no ownership, so the state may be gone; the event is then answered
            // with null.
            if (!state) return nullptr;
            if (method != "onNotificationEvent") {
              throw PlatformException("unimplemented", method + " is not handled");
            }
            state->handleEvent(arguments);
            return nullptr;
          });
}

DesktopNotifications::~DesktopNotifications() {
  if (messenger_) MethodChannel(*messenger_, channels::kNotifications).setMethodCallHandler({});
}

bool DesktopNotifications::ready() const {
  std::lock_guard lock(state_->mutex);
  return state_->ready;
}

bool DesktopNotifications::ensureSetUp() const {
  if (ready()) return true;
  if (!messenger_) return false;
  // Runs without the mutex: a worker here waits for the main loop, and an event handled there may
  // need the mutex, so holding it could deadlock.
  try {
    MethodChannel(*messenger_, channels::kNotifications)
        .invoke("initialize", {{"appName", "Quorvel"}});
  } catch (...) {
    notificationsLog().warning("notifications unavailable", std::current_exception());
    return false;
  }
  std::lock_guard lock(state_->mutex);
  state_->ready = true;
  return true;
}

void DesktopNotifications::show(const std::string& title, const std::string& body) const {
  (void)show(title, body, {}, nullptr, nullptr);
}

std::optional<std::string> DesktopNotifications::show(const std::string& title,
                                                      const std::string& body,
                                                      const std::vector<std::string>& actions,
                                                      OnClick onClick, OnAction onAction) const {
  if (!ensureSetUp()) return std::nullopt;
  const std::string id = newUuidV4();
  // Without callbacks no entry is made, so openCount does not include the notification.
  if (onClick || onAction) {
    // Kept before the call: the plug-in may report a click before it answers.
    std::lock_guard lock(state_->mutex);
    state_->callbacks[id] = {std::move(onClick), std::move(onAction)};
  }
  try {
    MethodChannel(*messenger_, channels::kNotifications)
        .invoke("show", {{"id", id}, {"title", title}, {"body", body}, {"actions", actions}});
    return id;
  } catch (const PlatformException& error) {
    notificationsLog().warning("notification not shown: " + std::string(error.what()));
  }
  std::lock_guard lock(state_->mutex);
  // Drops the entry made before the failed call, which would otherwise keep counting in openCount;
  // does nothing when no callbacks were given.
  state_->callbacks.erase(id);
  return std::nullopt;
}

std::size_t DesktopNotifications::openCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->callbacks.size();
}

}  // namespace tandrel
