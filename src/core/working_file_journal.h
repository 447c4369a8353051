#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandrel {

// Part and working files in flight, each recorded by a small entry file
// ("<pid>-<n>", holding the path) in one folder of the data folder before
// the file is made, and its entry removed once the file is renamed or
// deleted. A run that ends abruptly leaves its entries; the next start-up
// deletes the files they name, so only names this program made, where it
// made them, are ever deleted. Thread-safe.
class WorkingFileJournal {
 public:
  // Records into folder from now on (created when missing). Until this is
  // called (tests, tools) nothing is recorded.
  static void open(const std::filesystem::path& folder);

  // Deletes every file named by an entry in folder whose process is gone
  // (a plain file only; a link or folder at that name stays), and those
  // entries. A file recorded with an owner stays when `recorded(owner)` says
  // the owner made it into its record. Entries of a running process
  // (another instance) stay. Answers the files deleted. Blocks on the file
  // system (and on whatever `recorded` does): run it off the main thread.
  static std::vector<std::filesystem::path> cleanUpEarlierRuns(
      const std::filesystem::path& folder,
      const std::function<bool(const std::filesystem::path& owner)>& recorded = {});

  // Records one path for the life of this object. A journal that cannot
  // be written records nothing and fails nothing. With an owner, the file is
  // one of several that become the user's together once the owner's record
  // is written (an export's video and side files).
  class Entry {
   public:
    explicit Entry(const std::filesystem::path& file, const std::filesystem::path& owner = {});
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    std::filesystem::path entry_;
  };
};

}  // namespace tandrel
