#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/export.h"

namespace tandrel {

// An error answered by the other end of a channel.
class TANDREL_EXPORT PlatformException : public std::runtime_error {
 public:
  PlatformException(std::string code, std::string message)
      : std::runtime_error(code + ": " + message),
        code_(std::move(code)),
        message_(std::move(message)) {}
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  std::string code_;
  std::string message_;
};

// The two ends of every channel: the runner's plug-ins and the application.
enum class ChannelSide { platform, application };

using MethodHandler =
    std::function<nlohmann::json(const std::string& method, const nlohmann::json& arguments)>;

// Routes method calls between the plug-ins and the application, by channel
// name. Handlers run on the main thread; a call made on another thread is
// marshalled to the main loop and waits for the answer. mutex guards handlers;
// every method is thread-safe.
class TANDREL_EXPORT Messenger {
 public:
  Messenger() = default;
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  // Installs (or with an empty handler removes) the handler of one end.
  void setHandler(ChannelSide side, const std::string& channel, MethodHandler handler);
  bool hasHandler(ChannelSide side, const std::string& channel) const;
  // Calls the handler of side `to`. Throws PlatformException
  // ("missing_plugin") when that end has no handler; a handler's own
  // PlatformException passes through; any other exception becomes
  // PlatformException("error", text).
  nlohmann::json send(ChannelSide to, const std::string& channel, const std::string& method,
                      const nlohmann::json& arguments);

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<ChannelSide, std::string>, std::shared_ptr<MethodHandler>> handlers_;
};

// One end of a named channel.
class TANDREL_EXPORT MethodChannel {
 public:
  MethodChannel(Messenger& messenger, std::string name, ChannelSide side = ChannelSide::application)
      : messenger_(&messenger), name_(std::move(name)), side_(side) {}

  const std::string& name() const { return name_; }
  // Calls the other end.
  nlohmann::json invoke(const std::string& method) const;
  nlohmann::json invoke(const std::string& method, const nlohmann::json& arguments) const;
  // Answers calls from the other end.
  void setMethodCallHandler(MethodHandler handler) const;

 private:
  Messenger* messenger_;
  std::string name_;
  ChannelSide side_;
};

// Channel names of the ten plug-ins, in the runner's registration order.
namespace channels {
inline constexpr const char* kDesktopDrop = "tandrel/desktop_drop";
inline constexpr const char* kFileChooser = "tandrel/file_chooser";
inline constexpr const char* kSecureStorage = "tandrel/secure_storage";
inline constexpr const char* kNotifications = "tandrel/notifications";
inline constexpr const char* kPlayerLibraries = "tandrel/player_libraries";
inline constexpr const char* kPlayerVideo = "tandrel/player_video";
inline constexpr const char* kScreen = "tandrel/screen";
inline constexpr const char* kTray = "tandrel/tray";
inline constexpr const char* kUrlLauncher = "tandrel/url_launcher";
inline constexpr const char* kWindowManager = "tandrel/window_manager";
}  // namespace channels

}  // namespace tandrel
