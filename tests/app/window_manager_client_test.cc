/*
 * Checks how WindowManagerClient passes window events to its listeners and platform errors to its
 * callers. The tests act as the platform by invoking onEvent on the Messenger the client was built
 * with, and results are read right after each call, with no main loop.
 */
#include "app/window_manager_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tandrel {
namespace {

// Invokes from the platform side, so the call lands in the client's handler. With no handler
// registered it throws PlatformException.
void sendEvent(Messenger& messenger, const std::string& name) {
  MethodChannel(messenger, channels::kWindowManager, ChannelSide::platform)
      .invoke("onEvent", {{"eventName", name}});
}

TEST(WindowManagerClient, ListenersHearEveryEventInOrderUntilRemoved) {
  Messenger messenger;
  std::vector<std::string> heard;
  {
    WindowManagerClient window(messenger);
    const int first = window.addListener([&](const std::string& e) { heard.push_back("1:" + e); });
    window.addListener([&](const std::string& e) { heard.push_back("2:" + e); });
    sendEvent(messenger, window_event::kClose);
    window.removeListener(first);
    sendEvent(messenger, window_event::kFocus);
    EXPECT_EQ(heard, (std::vector<std::string>{"1:close", "2:close", "2:focus"}));
  }
  // A client that is gone leaves no handler behind.
  try {
    sendEvent(messenger, window_event::kClose);
    FAIL() << "the event reached a destroyed client";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), "missing_plugin");
  }
}

TEST(WindowManagerClient, AListenerMayRemoveItselfWhileBeingTold) {
  Messenger messenger;
  WindowManagerClient window(messenger);
  int calls = 0;
  int id = 0;
  // The id is captured by reference because it is assigned after the lambda is made; a copy would
  // hold 0.
  id = window.addListener([&](const std::string&) {
    ++calls;
    window.removeListener(id);
  });
  sendEvent(messenger, window_event::kClose);
  EXPECT_EQ(calls, 1);
  // Once its last listener is gone the client takes its handler off the messenger, although the
  // client itself is still alive.
  EXPECT_FALSE(messenger.hasHandler(ChannelSide::application, channels::kWindowManager));
}

TEST(WindowManagerClient, PlatformErrorsReachTheCaller) {
  Messenger messenger;
  WindowManagerClient window(messenger);
  EXPECT_THROW(window.show(), PlatformException);  // no plug-in registered
}

}  // namespace
}  // namespace tandrel
