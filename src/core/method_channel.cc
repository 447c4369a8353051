/*
 * Delivers a named method call from one end of a channel to the handler installed by the other
 * end. MethodChannel holds only a name and a side and forwards to the Messenger, whose map is
 * keyed by side and name, so both ends can have a handler under the same name. The mutex covers
 * the map lookup but not the handler call.
 */
#include "core/method_channel.h"

#include <nlohmann/json.hpp>

#include <future>

#include "core/logging.h"
#include "core/main_loop.h"

namespace tandrel {

void Messenger::setHandler(ChannelSide side, const std::string& channel, MethodHandler handler) {
  std::lock_guard lock(mutex_);
  if (handler) {
    handlers_[{side, channel}] = std::make_shared<MethodHandler>(std::move(handler));
  } else {
    handlers_.erase({side, channel});
  }
}

bool Messenger::hasHandler(ChannelSide side, const std::string& channel) const {
  std::lock_guard lock(mutex_);
  return handlers_.count({side, channel}) > 0;
}

nlohmann::json Messenger::send(ChannelSide to, const std::string& channel,
                               const std::string& method, const nlohmann::json& arguments) {
  // The shared pointer keeps the handler alive for this call even if setHandler replaces or
  // removes it meanwhile. Calling it after the lock is released lets a handler use the Messenger
  // itself without deadlock.
  std::shared_ptr<MethodHandler> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find({to, channel});
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) {
    throw PlatformException("missing_plugin", "No implementation found for method " + method +
                                                  " on channel " + channel);
  }
  auto call = [&]() -> nlohmann::json {
    try {
      return (*handler)(method, arguments);
    } catch (const PlatformException&) {
      throw;
    } catch (...) {
      throw PlatformException("error", describeException(std::current_exception()));
    }
  };
  // The main thread has to call directly: waiting here for a task in its own queue would block
  // forever.
  if (isMainThread()) return call();
  std::promise<nlohmann::json> answer;
  auto future = answer.get_future();
  // Capturing by reference works because this frame stays blocked in future.get() until the task
  // has answered. Exceptions travel through the promise, so the caller sees the same
  // PlatformException as on the main thread.
  postToMain([&] {
    try {
      answer.set_value(call());
    } catch (...) {
      answer.set_exception(std::current_exception());
    }
  });
  return future.get();
}

nlohmann::json MethodChannel::invoke(const std::string& method) const {
  return invoke(method, nlohmann::json::object());
}

nlohmann::json MethodChannel::invoke(const std::string& method,
                                     const nlohmann::json& arguments) const {
  // Calls go to the opposite side's key, while setMethodCallHandler registers under the channel's
  // own side.
  const ChannelSide other =
      side_ == ChannelSide::application ? ChannelSide::platform : ChannelSide::application;
  return messenger_->send(other, name_, method, arguments);
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const {
  messenger_->setHandler(side_, name_, std::move(handler));
}

}  // namespace tandrel
