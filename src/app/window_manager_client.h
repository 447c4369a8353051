#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/export.h"
#include "core/method_channel.h"

namespace tandrel {

// Events the window plug-in sends on its channel ("onEvent").
namespace window_event {
inline constexpr const char* kClose = "close";
inline constexpr const char* kFocus = "focus";
inline constexpr const char* kBlur = "blur";
inline constexpr const char* kMaximize = "maximize";
inline constexpr const char* kUnmaximize = "unmaximize";
inline constexpr const char* kMinimize = "minimize";
inline constexpr const char* kRestore = "restore";
inline constexpr const char* kEnterFullScreen = "enter-full-screen";
inline constexpr const char* kLeaveFullScreen = "leave-full-screen";
}  // namespace window_event

enum class TitleBarStyle { normal, hidden };

// The application's side of the window-management channel. Every call is
// answered by the plug-in on the main thread; errors come as
// PlatformException. Main thread only (calls from workers are marshalled by
// the messenger). Only one client per messenger may have listeners.
class TANDREL_EXPORT WindowManagerClient {
 public:
  explicit WindowManagerClient(Messenger& messenger);
  ~WindowManagerClient();
  WindowManagerClient(const WindowManagerClient&) = delete;
  WindowManagerClient& operator=(const WindowManagerClient&) = delete;

  void ensureInitialized();
  // Returns once the window can be shown (it exists on the display).
  void waitUntilReadyToShow();

  void setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible);
  void setTitle(const std::string& title);
  std::string title();
  void setSize(int width, int height);
  std::pair<int, int> size();
  void setMinimumSize(int width, int height);
  void center();

  void show();
  void hide();
  void focus();
  bool isVisible();
  bool isFocused();
  void minimize();
  void restore();
  bool isMinimized();
  void maximize();
  void unmaximize();
  bool isMaximized();
  void setFullScreen(bool fullScreen);
  bool isFullScreen();

  // With prevention on, closing the window only sends the close event.
  void setPreventClose(bool prevent);
  bool isPreventClose();
  // Asks to close, as the window's close button does.
  void close();
  // Destroys the window, which ends the application.
  void destroy();

  using Listener = std::function<void(const std::string& eventName)>;
  // Listeners are told of every window event, in order of addition.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  nlohmann::json call(const std::string& method);
  nlohmann::json call(const std::string& method, const nlohmann::json& arguments);

  MethodChannel channel_;
  std::shared_ptr<std::map<int, Listener>> listeners_;
  int nextListenerId_ = 1;
};

// Shows the window, restoring it first when it is minimised, then focuses it.
void showWindow(WindowManagerClient& window);

}  // namespace tandrel
