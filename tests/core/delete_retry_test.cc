/*
 * Checks the chain of delayed deletion attempts on real folders, with a timer the test fires by
 * hand, so no test waits for real delays. A folder with something in it plays the undeletable
 * file, and emptying it lets the next attempt succeed. Firing the latest timer runs one attempt,
 * which either starts the timer for the next delay or ends the chain.
 */
#include "core/delete_retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "manual_retry_timer.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using ManualTimer = testing::ManualRetryTimer;

// A file that cannot be deleted: a folder that is not empty.
std::filesystem::path lockedPath(const testing::TempDir& dir) {
  const auto path = dir / "locked";
  std::filesystem::create_directories(path / "inside");
  return path;
}

TEST(DeleteRetries, RetriesAfterEachDelayThenGivesUp) {
  testing::TempDir dir;
  ManualTimer timers;
  const auto retries = DeleteRetries::create(timers.timer());
  const auto path = lockedPath(dir).string();

  EXPECT_FALSE(retries->deleteFileWithRetry(path));
  EXPECT_THAT(retries->pendingDeleteRetries(), ::testing::ElementsAre(path));
  // The path already has a pending chain, so this call adds no timer: no 9 s entry shows up in the
  // delays below.
  retries->scheduleDeleteRetry(path, {seconds(9)});  // one chain per path
  // Five firings use up the five default delays. The fifth attempt fails too but starts no further
  // timer, so the path leaves the pending list while the folder still exists.
  for (int i = 0; i < 5; ++i) timers.fireLast();
  EXPECT_EQ(timers.delays(), (std::vector<milliseconds>{seconds(1), seconds(5), seconds(30),
                                                        seconds(120), seconds(600)}));
  EXPECT_TRUE(retries->pendingDeleteRetries().empty());
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(DeleteRetries, StopsOnceTheFileIsGone) {
  testing::TempDir dir;
  ManualTimer timers;
  const auto retries = DeleteRetries::create(timers.timer());
  const auto path = lockedPath(dir);
  retries->scheduleDeleteRetry(path.string(), {seconds(1), seconds(5)});
  std::filesystem::remove(path / "inside");
  timers.fireLast();
  EXPECT_FALSE(std::filesystem::exists(path));
  // The first firing succeeds, so the 5 s delay is never started.
  EXPECT_EQ(timers.started.size(), 1u);
  EXPECT_TRUE(retries->pendingDeleteRetries().empty());

  // With no delays there is nothing to wait for, so the path never becomes pending.
  retries->scheduleDeleteRetry((dir / "other").string(), {});
  EXPECT_TRUE(retries->pendingDeleteRetries().empty());
  const auto file = dir / "plain.txt";
  testing::writeFile(file, "x");
  EXPECT_TRUE(retries->deleteFileWithRetry(file.string()));
  EXPECT_TRUE(retries->deleteFileWithRetry(file.string()));  // nothing left is success
  EXPECT_EQ(timers.started.size(), 1u);
}

}  // namespace
}  // namespace tandrel
