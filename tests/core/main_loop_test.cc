/*
 * Runs work on a background thread and checks that its outcome, a value or an exception, reaches a
 * callback on the thread that pumps the main loop. A test queues work, then pumps with
 * runMainLoopUntil until a callback has set a flag, for up to 5000 ms.
 */
#include "core/main_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/logging.h"

namespace tandrel {
namespace {

TEST(MainLoop, BackgroundResultArrivesOnMainLoop) {
  std::optional<int> value;
  std::thread::id doneThread;
  runInBackground([] { return 21 * 2; },
                  [&](Result<int> r) {
                    value = r.value();
                    doneThread = std::this_thread::get_id();
                  });
  ASSERT_TRUE(runMainLoopUntil([&] { return value.has_value(); }, 5000));
  EXPECT_EQ(*value, 42);
  EXPECT_EQ(doneThread, std::this_thread::get_id());
}

TEST(MainLoop, BackgroundFailureIsCarried) {
  std::optional<std::string> error;
  runInBackground([]() -> int { throw std::runtime_error("nope"); },
                  [&](Result<int> r) {
                    ASSERT_FALSE(r.ok());
                    error = describeException(r.error());
                  });
  ASSERT_TRUE(runMainLoopUntil([&] { return error.has_value(); }, 5000));
  EXPECT_EQ(*error, "nope");
}

TEST(MainLoop, GuardLogsUncaughtAndKeepsRunning) {
  std::vector<LogRecord> records;
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  bool after = false;
  postToMain([] { throw std::logic_error("from callback"); });
  // Queued behind the throwing callback, so its flag shows that the loop went on after the
  // exception.
  postToMain([&] { after = true; });
  ASSERT_TRUE(runMainLoopUntil([&] { return after; }, 5000));
  // The listener writes to a local vector, so it is removed before that vector goes away.
  removeLogListener(id);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].loggerName, "Uncaught");
  EXPECT_EQ(records[0].level, log_level::kSevere);
  EXPECT_TRUE(records[0].stackTrace.has_value());
}

}  // namespace
}  // namespace tandrel
