/*
 * Tests the journal of files still being written, from which a later start deletes what an ended
 * run left behind. Each entry is a small file named after the process id, holding the working
 * file's path and, if given, its owner's path on a second line. The first test follows an entry
 * through its life in this process; the second writes entries by hand under the id of an ended
 * process and runs the clean-up on them.
 */
#include "core/working_file_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t endedProcessId() {
  // The child leaves through _exit, which skips the exit handlers and buffers copied from the test
  // program. Waiting for it matters too: until then the ended child still holds its process id.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// Sorted because a directory is listed in no fixed order.
std::vector<std::string> journalNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WorkingFileJournal, AnEntryLastsAsLongAsItsFileIsInFlight) {
  testing::TempDir dir;
  const auto journal = dir / "working";
  const auto part = dir / "clip.part.mp4";
  {
    // Nothing is recorded before the journal is opened.
    const WorkingFileJournal::Entry entry(part);
    EXPECT_FALSE(fs::exists(journal));
  }
  WorkingFileJournal::open(journal);
  {
    // Lives to the end of this block; its destructor removes the journal file, as the empty
    // listing after the block shows.
    const WorkingFileJournal::Entry entry(part, dir / "clip.mp4");
    const auto names = journalNames(journal);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(std::to_string(::getpid()) + "-"));
    EXPECT_EQ(testing::readFile(journal / names[0]),
              part.string() + "\n" + (dir / "clip.mp4").string() + "\n");
    // Entries of this run are never taken for leftovers.
    testing::writeFile(part, "working");
    EXPECT_TRUE(WorkingFileJournal::cleanUpEarlierRuns(journal).empty());
    EXPECT_TRUE(fs::exists(part));
  }
  EXPECT_TRUE(journalNames(journal).empty());
  // The journal folder is set through a static call and outlasts this test, so it is set back to
  // empty.
  WorkingFileJournal::open({});
}

TEST(WorkingFileJournal, TheNextStartDeletesWhatAnEndedRunLeft) {
  testing::TempDir dir;
  const auto journal = dir / "working";
  fs::create_directories(journal);
  const auto ended = std::to_string(endedProcessId());
  const auto entry = [&](const std::string& name, const std::string& text) {
    testing::writeFile(journal / (ended + "-" + name), text);
  };
  // Creates the file and returns its path, so an entry and its file can be made in one line.
  const auto file = [&](const std::string& name) {
    testing::writeFile(dir / name, "bytes");
    return (dir / name).string();
  };
  entry("1", file("a.part.mp4") + "\n");
  entry("2", file("b.mp4") + "\n" + (dir / "b.mp4").string() + "\n");  // its row was written
  entry("3", file("c.jpg") + "\n" + (dir / "c.mp4").string() + "\n");  // no row for c.mp4
  const auto user = file("user.mp4");
  // Dropping four characters leaves a path ending in user, without the line break that ends a
  // complete line. The entry goes, and user.mp4 stays.
  entry("4", user.substr(0, user.size() - 4));      // cut short: names nothing
  entry("5", (dir / "gone.part").string() + "\n");  // already deleted
  fs::create_directory(dir / "folder.part");
  entry("6", (dir / "folder.part").string() + "\n");
  // The link points at a file of the user; neither the link nor its target may be deleted.
  fs::create_symlink(user, dir / "link.part");
  entry("7", (dir / "link.part").string() + "\n");
  entry("8", "relative.part\n");
  // A running process's entry stays (pid 1 always runs).
  testing::writeFile(journal / "1-1", file("other.part") + "\n");

  // The function tells whether an owner is known, in which case the working file is kept.
  auto deleted = WorkingFileJournal::cleanUpEarlierRuns(
      journal, [&](const fs::path& owner) { return owner == dir / "b.mp4"; });
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<fs::path>{dir / "a.part.mp4", dir / "c.jpg"}));
  EXPECT_EQ(journalNames(dir.path()),
            (std::vector<std::string>{"b.mp4", "folder.part", "link.part", "other.part", "user.mp4",
                                      "working"}));
  // All eight entries of the ended process are gone, also the six that led to no deletion.
  EXPECT_EQ(journalNames(journal), std::vector<std::string>{"1-1"});
}

}  // namespace
}  // namespace tandrel
