/*
 * Keeps small entry files that name working files in flight, and deletes the files left behind by
 * runs that ended without removing their entries. An Entry writes its file when made and removes
 * it when destroyed, so an entry of a process that is gone marks a leftover. The folder set by
 * open is shared by all threads under a mutex.
 */
#include "core/working_file_journal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>

#include "core/logging.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

std::mutex journalMutex;
fs::path journalFolder;

fs::path currentFolder() {
  std::lock_guard lock(journalMutex);
  return journalFolder;
}

// The process id an entry's name starts with, or none.
std::optional<pid_t> processOf(const std::string& name) {
  pid_t pid = 0;
  const auto dash = name.find('-');
  if (dash == std::string::npos) return std::nullopt;
  // The number must reach right up to the dash: "123-4" gives 123, while "12x-4" and "-4" give
  // none.
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

// The lines of an entry, each ended by a line break; none when the last is
// not: an entry cut short by the end of its run could name another file.
std::vector<std::string> wholeLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty() || text.back() != '\n') return lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Signal 0 sends nothing and only tests whether the process exists. EPERM means it exists but may
// not be signalled, so it counts as running.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

void WorkingFileJournal::open(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) logger("WorkingFiles").warning("cannot create " + folder.string());
  std::lock_guard lock(journalMutex);
  journalFolder = folder;
}

std::vector<fs::path> WorkingFileJournal::cleanUpEarlierRuns(
    const fs::path& folder, const std::function<bool(const fs::path& owner)>& recorded) {
  std::vector<fs::path> deleted;
  std::error_code error;
  // The error-code overloads keep a missing or unreadable folder from throwing; the loop then just
  // ends.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    const auto pid = processOf(name);
    if (pid && (*pid == ::getpid() || processRuns(*pid))) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const auto lines = wholeLines(text);
    std::error_code ignored;
    // Only a two-line entry has an owner, in its second line; without a recorded function nothing
    // is kept on an owner's account.
    const bool kept = lines.size() == 2 && recorded && recorded(lines[1]);
    // The path must be absolute, as a relative one would depend on the current directory.
    // symlink_status does not follow links, so a link is not taken for a plain file.
    if ((lines.size() == 1 || lines.size() == 2) && !kept && fs::path(lines[0]).is_absolute() &&
        fs::is_regular_file(fs::symlink_status(lines[0], ignored)) &&
        fs::remove(lines[0], ignored)) {
      deleted.emplace_back(lines[0]);
    }
    fs::remove(it->path(), ignored);
  }
  for (const auto& file : deleted) {
    logger("WorkingFiles").info("deleted the leftover " + file.string());
  }
  return deleted;
}

WorkingFileJournal::Entry::Entry(const fs::path& file, const fs::path& owner) {
  const auto folder = currentFolder();
  if (folder.empty()) return;
  // The counter tells apart entries of one process; the process id tells apart those of different
  // processes.
  static std::atomic<unsigned> counter{0};
  const auto entry = folder / (std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::error_code error;
  const auto path = fs::absolute(file, error);
  const auto ownerPath = owner.empty() ? owner : fs::absolute(owner, error);
  if (error) return;
  std::ofstream out(entry, std::ios::binary | std::ios::trunc);
  out << path.string() << '\n';
  if (!ownerPath.empty()) out << ownerPath.string() << '\n';
  // Closing flushes the buffer, so a failed write shows in the stream state only after it. entry_
  // is set just on success and otherwise stays empty, which makes the destructor do nothing.
  out.close();
  if (out) entry_ = entry;
}

WorkingFileJournal::Entry::~Entry() {
  if (entry_.empty()) return;
  std::error_code ignored;
  fs::remove(entry_, ignored);
}

}  // namespace tandrel
