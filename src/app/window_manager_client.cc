/*
 * Turns each window operation into a named call on the method channel and converts the JSON
 * answers of the getters. In the other direction, one channel handler serves all listeners:
 * addListener installs it with the first, removeListener or the destructor takes it off again, and
 * the emptiness of listeners_ tells whether it is installed.
 */
#include "app/window_manager_client.h"

#include <nlohmann/json.hpp>

namespace tandrel {

using nlohmann::json;

WindowManagerClient::WindowManagerClient(Messenger& messenger)
    : channel_(messenger, channels::kWindowManager),
      listeners_(std::make_shared<std::map<int, Listener>>()) {}

WindowManagerClient::~WindowManagerClient() {
  // A client without listeners has no handler of its own, so it must leave the channel's alone:
  // that one may belong to another client on the same messenger.
  if (!listeners_->empty()) channel_.setMethodCallHandler(nullptr);
}

json WindowManagerClient::call(const std::string& method) { return channel_.invoke(method); }

json WindowManagerClient::call(const std::string& method, const json& arguments) {
  return channel_.invoke(method, arguments);
}

void WindowManagerClient::ensureInitialized() { call("ensureInitialized"); }
void WindowManagerClient::waitUntilReadyToShow() { call("waitUntilReadyToShow"); }

void WindowManagerClient::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) {
  call("setTitleBarStyle", {{"titleBarStyle", style == TitleBarStyle::normal ? "normal" : "hidden"},
                            {"windowButtonVisibility", windowButtonsVisible}});
}

void WindowManagerClient::setTitle(const std::string& title) {
  call("setTitle", {{"title", title}});
}
std::string WindowManagerClient::title() { return call("getTitle").get<std::string>(); }

void WindowManagerClient::setSize(int width, int height) {
  call("setSize", {{"width", width}, {"height", height}});
}

std::pair<int, int> WindowManagerClient::size() {
  const json answer = call("getSize");
  // at() throws when a key is missing, so an incomplete answer never passes for a size of zero.
  return {answer.at("width").get<int>(), answer.at("height").get<int>()};
}

void WindowManagerClient::setMinimumSize(int width, int height) {
  call("setMinimumSize", {{"width", width}, {"height", height}});
}

void WindowManagerClient::center() { call("center"); }
void WindowManagerClient::show() { call("show"); }
void WindowManagerClient::hide() { call("hide"); }
void WindowManagerClient::focus() { call("focus"); }
bool WindowManagerClient::isVisible() { return call("isVisible").get<bool>(); }
bool WindowManagerClient::isFocused() { return call("isFocused").get<bool>(); }
void WindowManagerClient::minimize() { call("minimize"); }
void WindowManagerClient::restore() { call("restore"); }
bool WindowManagerClient::isMinimized() { return call("isMinimized").get<bool>(); }
void WindowManagerClient::maximize() { call("maximize"); }
void WindowManagerClient::unmaximize() { call("unmaximize"); }
bool WindowManagerClient::isMaximized() { return call("isMaximized").get<bool>(); }

void WindowManagerClient::setFullScreen(bool fullScreen) {
  call("setFullScreen", {{"isFullScreen", fullScreen}});
}

bool WindowManagerClient::isFullScreen() { return call("isFullScreen").get<bool>(); }

void WindowManagerClient::setPreventClose(bool prevent) {
  call("setPreventClose", {{"isPreventClose", prevent}});
}

bool WindowManagerClient::isPreventClose() { return call("isPreventClose").get<bool>(); }
void WindowManagerClient::close() { call("close"); }
void WindowManagerClient::destroy() { call("destroy"); }

int WindowManagerClient::addListener(Listener listener) {
  if (listeners_->empty()) {
    // A copy of the map's owner, so that a listener that removes itself (or
    // the whole client) while being told leaves the iteration valid.
    channel_.setMethodCallHandler(
        [weak = std::weak_ptr(listeners_)](const std::string& method, const json& arguments) {
          if (method != "onEvent") {
            throw PlatformException("unimplemented", "Unknown window event method " + method);
          }
          const auto name = arguments.at("eventName").get<std::string>();
          // The handler holds the map only weakly; once the client is gone, the event finds no
          // listeners and is still answered.
          if (auto listeners = weak.lock()) {
            // Iterates over a copy: if listener 1 removes 2 during an event, 2 is still told of
            // this one. A listener added meanwhile first hears the next event.
            const auto snapshot = *listeners;
            for (const auto& [id, listener] : snapshot) listener(name);
          }
          return json();
        });
  }
  // Ids start at 1 and only grow, so the map's key order is the order of addition and 0 can stand
  // for no listener, as in WindowTrayController.
  const int id = nextListenerId_++;
  listeners_->emplace(id, std::move(listener));
  return id;
}

void WindowManagerClient::removeListener(int id) {
  listeners_->erase(id);
  // The next addListener sees the empty map and installs the handler anew.
  if (listeners_->empty()) channel_.setMethodCallHandler(nullptr);
}

void showWindow(WindowManagerClient& window) {
  if (window.isMinimized()) window.restore();
  window.show();
  window.focus();
}

}  // namespace tandrel
