/*
 * Checks where external programs are looked for and which one is chosen. `candidates` builds an
 * ordered list of paths, `find` returns the first that passes the executable check, and `require`
 * throws a failure naming the program when none does. Most tests fill a locator by hand over a
 * temporary folder, so the search order does not depend on the machine. The last one uses
 * `create`, which captures the real process.
 */
#include "core/tool_locator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/app_failure.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A locator over a temporary tree: <root>/app/tandrel is the executable,
// <root>/data/bin the data folder's bin, <root>/cwd the working folder.
class ToolLocatorTest : public ::testing::Test {
 protected:
  // Leaves overrides and environment for each test to fill in; no process state is read here.
  ToolLocator locator() const {
    ToolLocator l;
    l.executablePath = root("app/tandrel");
    l.currentDirectory = root("cwd");
    l.binDir = root("data/bin");
    return l;
  }
  std::string root(const std::string& relative) const { return (dir / relative).string(); }
  // Sets the mode explicitly after writing, so the result does not depend on the umask. Mode 0644
  // gives a file that exists but cannot be run.
  std::string program(const std::string& relative, mode_t mode = 0755) const {
    testing::writeFile(dir / relative, "#!/bin/sh\n");
    ::chmod(root(relative).c_str(), mode);
    return root(relative);
  }
  testing::TempDir dir;
};

TEST_F(ToolLocatorTest, CandidateOrder) {
  auto l = locator();
  l.overrides = {{Tool::ytDlp, "/custom/yt"}};
  l.environment = {{"TANDREL_YTDLP", "/env/yt"}, {"PATH", "/p1::/usr/bin"}};
  // The empty entry between the two colons of PATH is skipped. "/usr/bin" is already listed
  // through PATH, so it is not repeated among the standard folders at the end.
  EXPECT_THAT(
      l.candidates(Tool::ytDlp),
      ElementsAre("/custom/yt", "/env/yt", root("data/bin/yt-dlp"), root("app/bin/yt-dlp"),
                  "/p1/yt-dlp", "/usr/bin/yt-dlp", "/usr/local/bin/yt-dlp", "/snap/bin/yt-dlp"));
  // The data folder is for yt-dlp only; an empty variable is no candidate;
  // the development tool folder needs TANDREL_DEV_TOOLS=1.
  l.environment = {{"TANDREL_FFMPEG", ""}, {"Path", "/w"}, {"TANDREL_DEV_TOOLS", "1"}};
  // The variable is accepted as "Path" too, and the development folder ranks after the
  // application's own bin but before PATH.
  EXPECT_THAT(
      l.candidates(Tool::ffmpeg),
      ElementsAre(root("app/bin/ffmpeg"), root("cwd/third_party/linux/bin/ffmpeg"), "/w/ffmpeg",
                  "/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg", "/snap/bin/ffmpeg"));
  // Only the exact value "1" switches the development folder on. With no PATH set, the standard
  // folders still follow.
  for (const char* devTools : {"0", "true", ""}) {
    l.environment = {{"TANDREL_DEV_TOOLS", devTools}};
    EXPECT_THAT(l.candidates(Tool::whisper),
                ElementsAre(root("app/bin/whisper-cli"), "/usr/local/bin/whisper-cli",
                            "/usr/bin/whisper-cli", "/snap/bin/whisper-cli"))
        << devTools;
  }
}

TEST_F(ToolLocatorTest, FindTakesTheFirstExecutableCandidate) {
  const auto onPath = program("path/ffmpeg");
  const auto beside = program("app/bin/ffmpeg");
  const auto fromEnv = program("env/ffmpeg");
  const auto override_ = program("custom/ffmpeg");
  program("plain/ffmpeg", 0644);
  auto l = locator();
  l.environment = {{"PATH", root("path")}};
  // Each step adds a stronger source while the weaker ones stay in place: the folder beside the
  // application beats PATH, the variable beats that, and the override beats them all.
  EXPECT_EQ(l.find(Tool::ffmpeg), beside);
  l.environment["TANDREL_FFMPEG"] = fromEnv;
  EXPECT_EQ(l.find(Tool::ffmpeg), fromEnv);
  l.overrides[Tool::ffmpeg] = override_;
  EXPECT_EQ(l.find(Tool::ffmpeg), override_);
  // Candidates that fail the check are passed over.
  l.overrides[Tool::ffmpeg] = root("missing/ffmpeg");
  // Now the override does not exist, the variable names a file without execute permission and the
  // copy beside the application is gone, so the search falls through to PATH. That comes before
  // the standard folders, so an ffmpeg installed there cannot interfere.
  l.environment["TANDREL_FFMPEG"] = root("plain/ffmpeg");
  std::filesystem::remove(beside);
  EXPECT_EQ(l.find(Tool::ffmpeg), onPath);
}

TEST_F(ToolLocatorTest, ExecutableCheck) {
  const auto executable = program("x/run");
  const auto plain = program("x/plain", 0644);
  const auto ownerOnly = program("x/owner", 0700);
  std::filesystem::create_directories(dir / "x/folder");
  std::filesystem::create_symlink(executable, dir / "x/link");
  std::filesystem::create_symlink(root("x/none"), dir / "x/dangling");
  // Links are followed, so the target decides and a dangling link fails. A folder carries execute
  // bits as well, which is why the check must also ask for a regular file.
  EXPECT_TRUE(isExecutableFile(executable));
  EXPECT_TRUE(isExecutableFile(ownerOnly));
  EXPECT_TRUE(isExecutableFile(root("x/link")));
  EXPECT_FALSE(isExecutableFile(plain));
  EXPECT_FALSE(isExecutableFile(root("x/folder")));
  EXPECT_FALSE(isExecutableFile(root("x/dangling")));
  EXPECT_FALSE(isExecutableFile(root("x/missing")));
}

TEST_F(ToolLocatorTest, RequireNamesTheMissingProgram) {
  auto l = locator();
  // Replaces the check, so a whisper-cli installed on the machine cannot make the lookup succeed.
  l.isExecutable = [](const std::string&) { return false; };
  try {
    l.require(Tool::whisper);
    FAIL();
  } catch (const BinaryNotFoundFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().binaryNotFound("whisper-cli"));
  }
}

TEST(ToolLocatorCreate, CapturesTheRunningProcess) {
  // Must be set before `create`, which takes its copy of the environment at that moment.
  const testing::ScopedEnv env("TANDREL_FFPROBE", "/from/env");
  const auto l = ToolLocator::create("/data/bin", {{Tool::ffmpeg, "/o"}});
  EXPECT_EQ(l.environment.at("TANDREL_FFPROBE"), "/from/env");
  EXPECT_EQ(l.currentDirectory, std::filesystem::current_path().string());
  // Ties the test to the name of the test program.
  EXPECT_EQ(std::filesystem::path(l.executablePath).filename(), "core_tests");
  // Uses the real check on real paths, so an ffprobe has to be reachable through one of the
  // candidates.
  EXPECT_NE(l.find(Tool::ffprobe), std::nullopt);
  // Names are matched by the enum's spelling, not by the program's file name.
  EXPECT_EQ(toolNamed("ytDlp"), Tool::ytDlp);
  EXPECT_EQ(toolNamed("yt-dlp"), std::nullopt);
}

}  // namespace
}  // namespace tandrel
