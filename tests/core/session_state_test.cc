#include "core/session_state.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/instance_lock.h"

#include "support/test_support.h"

namespace tandrel {
namespace {

// The reopen offer after an unclean exit: only a lock left behind together
// with a recorded route other than "/projects" gives one.
TEST(SessionState, OffersTheLastRouteOnlyAfterAnUncleanExit) {
  const struct {
    const char* name;
    bool lockLeft;
    std::optional<std::string> lastRoute;
    std::optional<std::string> restored;
  } cases[] = {
      {"crash with a route", true, "/exports", "/exports"},
      {"crash, route with white space", true, "  /news/42\n", "/news/42"},
      {"crash, query kept", true, "/editor/p1?asset=a7", "/editor/p1?asset=a7"},
      {"crash on the projects page", true, "/projects", std::nullopt},
      {"crash, empty route", true, " \n", std::nullopt},
      {"crash, no route recorded", true, std::nullopt, std::nullopt},
      {"clean quit", false, "/exports", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    SessionState session(dir.path());
    if (c.lockLeft) testing::writeFile(session.lockFile(), "2024-01-01T10:00:00.000");
    if (c.lastRoute) testing::writeFile(session.lastRouteFile(), *c.lastRoute);
    EXPECT_EQ(session.begin(), c.restored);
    EXPECT_TRUE(std::filesystem::exists(session.lockFile()));
  }
}

TEST(SessionState, AQuitEndsTheSessionSoTheNextStartOffersNothing) {
  testing::TempDir dir;
  SessionState first(dir.path());
  EXPECT_EQ(first.begin(), std::nullopt);
  first.saveLastRoute("/schedule");
  EXPECT_EQ(testing::readFile(first.lastRouteFile()), "/schedule");
  first.end();
  EXPECT_FALSE(std::filesystem::exists(first.lockFile()));
  EXPECT_EQ(SessionState(dir.path()).begin(), std::nullopt);

  // Without the quit, the next start offers the route.
  EXPECT_EQ(SessionState(dir.path()).begin(), "/schedule");
}

TEST(SessionState, AnUnreadableLastRouteCountsAsNone) {
  testing::TempDir dir;
  SessionState session(dir.path());
  testing::writeFile(session.lockFile(), "x");
  std::filesystem::create_directory(session.lastRouteFile());  // a folder cannot be read as text
  EXPECT_EQ(session.begin(), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(session.lockFile()));
  session.saveLastRoute("/projects");  // ignored, no throw
}

TEST(SessionState, BeginFailsWhenTheLockCannotBeWritten) {
  testing::TempDir dir;
  SessionState session(dir.path() / "missing");
  EXPECT_THROW(session.begin(), std::runtime_error);
}

// One holder at a time; a child program started while the lock is held
// does not keep it after the holder lets go.
TEST(InstanceLock, OneHolderAtATimeAndChildrenDoNotInheritIt) {
  testing::TempDir dir;
  const auto file = dir / "instance.lock";
  auto first = InstanceLock::tryAcquire(file);
  ASSERT_TRUE(first);
  EXPECT_FALSE(InstanceLock::tryAcquire(file));

  pid_t child = 0;
  const char* argv[] = {"/bin/sleep", "30", nullptr};
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  first.reset();
  EXPECT_TRUE(InstanceLock::tryAcquire(file));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  EXPECT_THROW(InstanceLock::tryAcquire(dir / "missing" / "instance.lock"), std::system_error);
}

}  // namespace
}  // namespace tandrel
