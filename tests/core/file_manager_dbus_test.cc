/*
 * Checks revealInFileManager first against a fake session bus and then with no reachable bus. Both
 * tests steer it through DBUS_SESSION_BUS_ADDRESS, which has to be set before the call.
 */
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "core/reveal_in_file_manager.h"
#include "support/fake_file_manager.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;

TEST(FileManagerDbus, ShowItemsReceivesTheExactUri) {
  testing::FakeFileManagerBus bus;
  const testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
  testing::TempDir dir;
  // Both kinds of quote, a bracket, a semicolon and blanks in one name: a URI inserted unescaped
  // into quoted text or a command line would not arrive whole.
  const auto file = dir / "it's a \"clip\" ']; rm -rf x.mp4";
  testing::writeFile(file, "x");
  std::vector<std::string> opened;
  auto actions = desktopRevealActions();
  // Records the folder fallback; the list must stay empty once the bus has taken the request.
  actions.openFolder = [&](const std::string& folder) { opened.push_back(folder); };
  revealInFileManager(file.string(), actions);
  EXPECT_THAT(bus.shown(), ElementsAre(fileUriOf(file.string())));
  EXPECT_TRUE(opened.empty());
  gchar* back = g_filename_from_uri(fileUriOf(file.string()).c_str(), nullptr, nullptr);
  EXPECT_EQ(std::string(back), file.string());
  g_free(back);
}

TEST(FileManagerDbus, WithoutAFileManagerTheFolderOpens) {
  testing::TempDir emptyPath;
  const testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  // The only PATH entry is an empty folder, so no opener program can be found there.
  const testing::ScopedEnv path("PATH", emptyPath.path().string());
  // No file manager answers, and the opener cannot start: the caller hears.
  EXPECT_THROW(revealInFileManager("/tmp/some file.mp4"), ProcessFailure);
}

}  // namespace
}  // namespace tandrel
