/*
 * Connects two ends of a named channel through one Messenger and checks calls in both directions,
 * the errors a caller sees and the thread a handler runs on. One end registers a handler, and
 * invoke on the opposite end runs it and returns its JSON result.
 */
#include "core/method_channel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "core/main_loop.h"

namespace tandrel {
namespace {

TEST(MethodChannel, CallsReachTheOtherEndBothWays) {
  Messenger messenger;
  MethodChannel app(messenger, "t/ch", ChannelSide::application);
  MethodChannel plugin(messenger, "t/ch", ChannelSide::platform);
  plugin.setMethodCallHandler([](const std::string& m, const nlohmann::json& a) {
    return nlohmann::json{{"method", m}, {"x", a.value("x", 0) + 1}};
  });
  app.setMethodCallHandler([](const std::string& m, const nlohmann::json&) { return m; });
  EXPECT_EQ(app.invoke("add", {{"x", 1}})["x"], 2);
  EXPECT_EQ(plugin.invoke("onWindowClose"), "onWindowClose");
}

TEST(MethodChannel, ErrorsBecomePlatformExceptions) {
  Messenger messenger;
  MethodChannel app(messenger, "t/none");
  try {
    // The platform side has no handler yet, which the caller sees as an exception with its own
    // code, not as a null result.
    app.invoke("show");
    FAIL();
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), "missing_plugin");
  }
  MethodChannel plugin(messenger, "t/none", ChannelSide::platform);
  plugin.setMethodCallHandler([](const std::string&, const nlohmann::json&) -> nlohmann::json {
    throw std::runtime_error("broken");
  });
  try {
    app.invoke("show");
    FAIL();
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), "error");
    EXPECT_EQ(e.message(), "broken");
  }
}

TEST(MethodChannel, CallFromWorkerRunsOnMainThread) {
  Messenger messenger;
  MethodChannel app(messenger, "t/thread");
  const auto mainId = std::this_thread::get_id();
  // The channel object is a temporary, so the handler has to outlive it for the call to arrive.
  MethodChannel(messenger, "t/thread", ChannelSide::platform)
      .setMethodCallHandler([&](const std::string&, const nlohmann::json&) {
        return std::this_thread::get_id() == mainId;
      });
  std::optional<bool> onMain;
  std::thread worker([&] { onMain = app.invoke("where").get<bool>(); });
  // invoke keeps the worker waiting until the handler has run on this thread, so the loop is
  // pumped before the join. Joining first would deadlock.
  runMainLoopUntil([&] { return onMain.has_value(); }, 5000);
  worker.join();
  EXPECT_EQ(onMain, true);
}

}  // namespace
}  // namespace tandrel
