/*
 * Checks the exact sequence of window calls made by applyWindowOptions and showWindow. Each test
 * builds a Messenger, a FakeWindowPlugin that answers state queries and logs calls, and a
 * WindowManagerClient on top, then compares the log. The order matters as much as the calls:
 * special states are left before the size is set, and the ready callback comes last.
 */
#include "app/window_options.h"

#include <gtest/gtest.h>

#include "fake_window_plugin.h"

namespace tandrel {
namespace {

using Methods = std::vector<std::string>;

struct StateCase {
  const char* name;
  // The plugin's answers by query name. A query that is not listed is expected to count as false,
  // as in the "normal" case.
  std::map<std::string, bool> state;
  Methods leaving;  // calls that bring the window back to a normal state
};

TEST(WindowOptions, AppliedInOrderLeavingEveryOtherStateThenReady) {
  const StateCase cases[] = {
      {"normal", {}, {}},
      {"full screen", {{"isFullScreen", true}}, {"setFullScreen"}},
      {"maximised", {{"isMaximized", true}}, {"unmaximize"}},
      {"minimised", {{"isMinimized", true}}, {"restore"}},
      {"all at once",
       {{"isFullScreen", true}, {"isMaximized", true}, {"isMinimized", true}},
       {"setFullScreen", "unmaximize", "restore"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Messenger messenger;
    testing::FakeWindowPlugin plugin(messenger);
    for (const auto& [query, value] : c.state) plugin.state[query] = value;
    WindowManagerClient window(messenger);
    bool ready = false;
    applyWindowOptions(window, WindowOptions{}, [&] {
      ready = true;
      // Ready is logged among the plugin's calls, so the comparison below also proves that it
      // comes after them.
      plugin.calls.emplace_back("<ready>", nullptr);
    });

    Methods expected = {"waitUntilReadyToShow", "setTitleBarStyle", "isFullScreen"};
    // Adds a leaving call just where this case needs it. For "maximised" the middle of the list
    // becomes isFullScreen, isMaximized, unmaximize, isMinimized: each state is asked for, but
    // left only when it is set.
    auto leave = [&](const std::string& m) {
      if (std::find(c.leaving.begin(), c.leaving.end(), m) != c.leaving.end()) {
        expected.push_back(m);
      }
    };
    leave("setFullScreen");
    expected.push_back("isMaximized");
    leave("unmaximize");
    expected.push_back("isMinimized");
    leave("restore");
    expected.insert(expected.end(), {"setSize", "center", "setMinimumSize", "setTitle", "<ready>"});
    EXPECT_EQ(plugin.methods(), expected);
    EXPECT_TRUE(ready);
  }
}

TEST(WindowOptions, SendsTheMainWindowValues) {
  Messenger messenger;
  testing::FakeWindowPlugin plugin(messenger);
  // Without this state no setFullScreen call would be sent, and its arguments could not be checked
  // below.
  plugin.state["isFullScreen"] = true;
  WindowManagerClient window(messenger);
  // A null ready callback is allowed.
  applyWindowOptions(window, WindowOptions{}, nullptr);
  // Indexes the log by method name. A map keeps the first entry for a repeated key, so for a
  // method called twice the first arguments would be the ones compared.
  std::map<std::string, nlohmann::json> arguments(plugin.calls.begin(), plugin.calls.end());
  EXPECT_EQ(arguments["setSize"], (nlohmann::json{{"width", 1360}, {"height", 860}}));
  EXPECT_EQ(arguments["setMinimumSize"], (nlohmann::json{{"width", 1100}, {"height", 700}}));
  EXPECT_EQ(arguments["setTitle"], (nlohmann::json{{"title", "Quorvel"}}));
  EXPECT_EQ(arguments["setTitleBarStyle"],
            (nlohmann::json{{"titleBarStyle", "normal"}, {"windowButtonVisibility", true}}));
  EXPECT_EQ(arguments["setFullScreen"], (nlohmann::json{{"isFullScreen", false}}));
}

TEST(WindowOptions, AFailingCallEndsTheSequenceWithoutReady) {
  Messenger messenger;
  testing::FakeWindowPlugin plugin(messenger);
  plugin.failOn = "setSize";
  WindowManagerClient window(messenger);
  bool ready = false;
  EXPECT_THROW(applyWindowOptions(window, WindowOptions{}, [&] { ready = true; }),
               PlatformException);
  EXPECT_FALSE(ready);
  // The failing call is itself logged, and nothing follows it: the exception leaves
  // applyWindowOptions at once.
  EXPECT_EQ(plugin.methods().back(), "setSize");
}

TEST(ShowWindow, RestoresAMinimisedWindowBeforeShowingAndFocusing) {
  for (const bool minimised : {false, true}) {
    SCOPED_TRACE(minimised);
    Messenger messenger;
    testing::FakeWindowPlugin plugin(messenger);
    plugin.state["isMinimized"] = minimised;
    WindowManagerClient window(messenger);
    showWindow(window);
    // The state is queried in both cases, and restore is added only for a minimised window, before
    // show and focus.
    const Methods expected = minimised ? Methods{"isMinimized", "restore", "show", "focus"}
                                       : Methods{"isMinimized", "show", "focus"};
    EXPECT_EQ(plugin.methods(), expected);
  }
}

}  // namespace
}  // namespace tandrel
