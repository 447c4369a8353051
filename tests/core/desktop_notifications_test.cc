#include "core/desktop_notifications.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/method_channel.h"

namespace tandrel {
namespace {

TEST(DesktopNotifications, ShowsThroughTheChannelAndDoesNothingWhenUnavailable) {
  Messenger messenger;
  std::vector<nlohmann::json> shown;
  messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                       [&](const std::string& method, const nlohmann::json& arguments) {
                         EXPECT_EQ(method, "show");
                         shown.push_back(arguments);
                         return nlohmann::json();
                       });
  DesktopNotifications(&messenger).show("Export done: Day 1", "/videos/Day 1.mp4");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            (nlohmann::json{{"title", "Export done: Day 1"}, {"body", "/videos/Day 1.mp4"}}));

  const std::vector<std::string> codes{"unimplemented", "error"};
  for (const auto& code : codes) {
    messenger.setHandler(ChannelSide::platform, channels::kNotifications,
                         [&](const std::string&, const nlohmann::json&) -> nlohmann::json {
                           throw PlatformException(code, "no notifications");
                         });
    EXPECT_NO_THROW(DesktopNotifications(&messenger).show("t", "b")) << code;
  }
  Messenger withoutPlugin;
  EXPECT_NO_THROW(DesktopNotifications(&withoutPlugin).show("t", "b"));
  EXPECT_NO_THROW(DesktopNotifications(nullptr).show("t", "b"));
}

}  // namespace
}  // namespace tandrel
