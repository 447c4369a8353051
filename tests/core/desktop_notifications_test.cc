/*
 * Runs the notification sender against a fake plug-in, which is a handler set on the platform side
 * of an in-process messenger. The first successful show is preceded by one "initialize" request,
 * and later shows reuse that set-up. Events travel the other way, to the application side, and are
 * matched to callbacks by the id sent with "show". Failures of the plug-in must reach the caller
 * as an empty result and a log warning, not as an exception.
 */
#include "core/desktop_notifications.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "core/method_channel.h"

namespace tandrel {
namespace {

using nlohmann::json;

// The records of the logger "Notifications" while it lives.
struct NotificationsLog {
  // Declared before the listener id, so the vector exists before the first record can arrive, and
  // it is destroyed only after the destructor has removed the listener.
  std::vector<LogRecord> records;
  // The listener captures this, so an instance must stay where it was built; a copy would also
  // remove the same listener twice.
  int id = addLogListener([this](const LogRecord& record) {
    if (record.loggerName == "Notifications") records.push_back(record);
  });
  ~NotificationsLog() { removeLogListener(id); }
};

TEST(DesktopNotifications, ShowsThroughTheChannelAndDoesNothingWhenUnavailable) {
  Messenger messenger;
  std::vector<std::pair<std::string, json>> calls;
  messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                       [&](const std::string& method, const json& arguments) {
                         calls.emplace_back(method, arguments);
                         return json();
                       });
  const DesktopNotifications notifications(&messenger);
  notifications.show("Export done: Day 1", "/videos/Day 1.mp4");
  notifications.show("Export done: Day 2", "/videos/Day 2.mp4");
  // Two shows make three calls: one "initialize", then two "show".
  ASSERT_EQ(calls.size(), 3u) << "set up once";
  EXPECT_EQ(calls[0], (std::pair<std::string, json>{"initialize", {{"appName", "Quorvel"}}}));
  EXPECT_EQ(calls[1].first, "show");
  EXPECT_EQ(calls[1].second.at("title"), "Export done: Day 1");
  EXPECT_EQ(calls[1].second.at("body"), "/videos/Day 1.mp4");
  EXPECT_EQ(calls[1].second.at("actions"), json::array());
  // 36 characters is the length of a UUID written with hyphens.
  EXPECT_EQ(calls[1].second.at("id").get<std::string>().size(), 36u);
  EXPECT_NE(calls[1].second.at("id"), calls[2].second.at("id"));
  EXPECT_EQ(notifications.openCount(), 0u) << "nothing kept without callbacks";

  const std::vector<std::string> codes{"unimplemented", "error"};
  for (const auto& code : codes) {
    messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                         [&](const std::string&, const json&) -> json {
                           throw PlatformException(code, "no notifications");
                         });
    // A new object for each code starts without set-up, so the exception already hits its first
    // request. Both codes must be swallowed.
    EXPECT_NO_THROW(DesktopNotifications(&messenger).show("t", "b")) << code;
  }
  // No handler is registered here, and the next line has no messenger at all; show must cope with
  // both.
  Messenger withoutPlugin;
  EXPECT_NO_THROW(DesktopNotifications(&withoutPlugin).show("t", "b"));
  EXPECT_NO_THROW(DesktopNotifications(nullptr).show("t", "b"));
}

TEST(DesktopNotifications, SetUpIsRetriedAndCallbacksLiveUntilClosed) {
  Messenger messenger;
  bool setUpWorks = false;
  bool showWorks = true;
  std::vector<std::string> shownIds;
  // The handler reads both flags by reference, so flipping one changes how the plug-in behaves on
  // the next request. An id is recorded only when the show is accepted.
  messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                       [&](const std::string& method, const json& arguments) -> json {
                         if (method == "initialize" && !setUpWorks) {
                           throw PlatformException("error", "no server");
                         }
                         if (method == "show") {
                           if (!showWorks) throw PlatformException("unavailable", "gone");
                           shownIds.push_back(arguments.at("id"));
                         }
                         return nullptr;
                       });
  // Plays the plug-in's part by sending an event to the application side. The index only matters
  // for "action" and is null otherwise.
  auto event = [&](const std::string& id, const char* name, json index = nullptr) {
    messenger.send(ChannelSide::application, channels::kNotifications, "onNotificationEvent",
                   {{"id", id}, {"event", name}, {"index", index}});
  };
  NotificationsLog log;
  const DesktopNotifications notifications(&messenger);
  int clicks = 0;
  std::vector<int> buttons;
  auto onClick = [&] { ++clicks; };
  auto onAction = [&](int index) { buttons.push_back(index); };

  // Set-up fails here, so show returns nothing, logs one warning and leaves the object not ready.
  EXPECT_FALSE(notifications.show("t", "b", {"Open"}, onClick, onAction));
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].message, "notifications unavailable");
  EXPECT_EQ(log.records[0].level, log_level::kWarning);
  EXPECT_FALSE(notifications.ready());

  setUpWorks = true;
  // The same object tries the set-up again on the next show, so one failure is not final.
  const auto id = notifications.show("t", "b", {"Open", "Snooze"}, onClick, onAction);
  ASSERT_TRUE(id);
  EXPECT_TRUE(notifications.ready());
  EXPECT_EQ(shownIds, std::vector<std::string>{*id});
  event(*id, "click");
  event(*id, "action", 1);
  // An id that was not handed out here reaches no callback: the click count stays at 1.
  event("someone-else", "click");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(buttons, std::vector<int>{1});
  // "closed" drops the callbacks, so the click after it is no longer counted and nothing stays
  // open.
  event(*id, "closed");
  event(*id, "click");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(notifications.openCount(), 0u);

  // A show the plug-in refuses keeps nothing.
  showWorks = false;
  EXPECT_FALSE(notifications.show("t", "b", {"Open"}, onClick, onAction));
  EXPECT_EQ(notifications.openCount(), 0u);
}

}  // namespace
}  // namespace tandrel
