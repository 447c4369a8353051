/*
 * Checks how the data and work folders follow from an environment map. The map is passed in, so
 * results do not depend on the variables of the test process, and temporary home folders take the
 * directories and configuration files involved.
 */
#include "core/app_paths.h"

#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(AppPaths, DataFolderFromHomeOrXdgDataHome) {
  TempDir home;
  auto paths = AppPaths::resolve({{"HOME", home.path().string()}}, "com.osterlin.tandrel");
  EXPECT_EQ(paths.dataDir(), home.path() / ".local/share/com.osterlin.tandrel");
  // The test made only the home folder, so resolve must have created the whole chain below it.
  EXPECT_TRUE(std::filesystem::is_directory(paths.dataDir()));
  EXPECT_EQ(paths.databaseFile(), paths.dataDir() / "tandrel.sqlite");
  EXPECT_EQ(paths.logsDir(), paths.dataDir() / "logs");
  // Comparing strings is stricter than comparing paths, which ignores a doubled slash.
  EXPECT_EQ(paths.fontsDir().string(), paths.dataDir().string() + "/fonts");

  TempDir data;
  auto xdg =
      AppPaths::resolve({{"HOME", home.path().string()}, {"XDG_DATA_HOME", data.path().string()}},
                        "com.osterlin.tandrel");
  EXPECT_EQ(xdg.dataDir(), data.path() / "com.osterlin.tandrel");
  // An empty XDG_DATA_HOME counts as unset.
  auto empty = AppPaths::resolve({{"HOME", home.path().string()}, {"XDG_DATA_HOME", ""}},
                                 "com.osterlin.tandrel");
  EXPECT_EQ(empty.dataDir(), paths.dataDir());
}

TEST(AppPaths, NoHomeFails) {
  try {
    AppPaths::resolve({}, "com.osterlin.tandrel");
    FAIL() << "expected a failure";
  } catch (const AppFailure& f) {
    EXPECT_EQ(f.message(), "Unable to get application support directory");
  }
}

TEST(AppPaths, DefaultWorkFolderCases) {
  TempDir home;
  const std::string h = home.path().string();
  struct Case {
    const char* userDirs;  // nullptr: no file
    std::string expected;
  };
  // A value equal to the home folder or a relative one falls back to Videos. Only a leading $HOME
  // is expanded, an indented line is ignored, and the first assignment wins. The path
  // /data//films/./x/.. normalizes to /data/films before the last folder is added.
  const Case cases[] = {
      {nullptr, h + "/Videos/Quorvel"},
      {"XDG_VIDEOS_DIR=\"$HOME/Clips\"\n", h + "/Clips/Quorvel"},
      {"XDG_VIDEOS_DIR=\"$HOME/\"\n", h + "/Videos/Quorvel"},
      {"XDG_VIDEOS_DIR=\"relative/dir\"\n", h + "/Videos/Quorvel"},
      {"# c\nXDG_VIDEOS_DIR=\"/data//films/./x/..\"\n", "/data/films/Quorvel"},
      {"XDG_VIDEOS_DIR=\"$HOME/a$HOME\"\n", h + "/a$HOME/Quorvel"},
      {" XDG_VIDEOS_DIR=\"/elsewhere\"\n", h + "/Videos/Quorvel"},
      {"XDG_VIDEOS_DIR=\"/first\"\nXDG_VIDEOS_DIR=\"/second\"\n", "/first/Quorvel"},
  };
  for (const auto& c : cases) {
    // The cases share one home, so a file from an earlier case must not reach a case without one.
    std::filesystem::remove_all(home.path() / ".config");
    if (c.userDirs) writeFile(home.path() / ".config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(AppPaths::defaultWorkFolder({{"HOME", h}}).string(), c.expected)
        << (c.userDirs ? c.userDirs : "(none)");
  }
  EXPECT_EQ(AppPaths::defaultWorkFolder({}).string(), "/tmp/Videos/Quorvel");
}

}  // namespace
}  // namespace tandrel
