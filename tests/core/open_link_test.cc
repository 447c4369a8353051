/*
 * Opens links through a messenger whose platform end is a handler in the test, and checks which
 * addresses reach it, what the opener returns and what is logged. An address has to pass the link
 * check before launch is called. A refusal and a plug-in error both come back as false and leave a
 * log record.
 */
#include "core/open_link.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "core/method_channel.h"

namespace tandrel {
namespace {

TEST(OpenLink, OnlyWebAndMailAddressesAreHandedToThePlugIn) {
  Messenger messenger;
  std::vector<std::string> launched;
  bool pluginFails = false;
  MethodChannel(messenger, channels::kUrlLauncher, ChannelSide::platform)
      .setMethodCallHandler([&](const std::string& method, const nlohmann::json& args) {
        EXPECT_EQ(method, "launch");
        // Switched on after the table, so the last link passes the check and then fails in the
        // plug-in.
        if (pluginFails) throw PlatformException("launch_failed", "no handler");
        launched.push_back(args.at("url").get<std::string>());
        return nlohmann::json(true);
      });
  std::vector<LogRecord> records;
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  const auto open = openLinkThrough(messenger);
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://drive.test/file/x?token=abc", true},
      {"HTTP://example.test", true},
      {"mailto:help@quorvel.test", true},
      {"file:///etc/passwd", false},
      {"javascript:x", false},
      {"smb://h/x", false},
      {"https:///no-host", false},
      {"https:", false},
      {"mailto:", false},
      {"", false},
      {"/relative/path", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(isOpenableLink(c.url), c.opened);
    EXPECT_EQ(open(c.url), c.opened);
  }
  // Addresses are handed over unchanged, with HTTP still in capitals, and refused links leave no
  // entry.
  EXPECT_EQ(launched,
            (std::vector<std::string>{"https://drive.test/file/x?token=abc", "HTTP://example.test",
                                      "mailto:help@quorvel.test"}));
  pluginFails = true;
  EXPECT_FALSE(open("https://drive.test/y?token=def"));
  removeLogListener(id);
  // Refusals and failures are logged without the address.
  EXPECT_EQ(records.size(), 9u);
  // The nine records are the eight refused rows and the one failed launch.
  for (const auto& record : records) {
    EXPECT_EQ(record.message.find("token="), std::string::npos) << record.message;
    EXPECT_EQ(record.message.find("passwd"), std::string::npos) << record.message;
  }
}

}  // namespace
}  // namespace tandrel
