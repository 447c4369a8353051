#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tandrel {

// Starts a one-shot timer that calls `fire` after `delay`.
using RetryTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;

// A GLib main-loop timer; `fire` runs guarded on the main thread.
RetryTimer mainLoopRetryTimer();

// The delays of the chain a failed delete starts: six tries in all over
// about twelve and a half minutes.
std::vector<std::chrono::milliseconds> deleteRetryDelays();

// Deletes the file when it exists. True when nothing is left there (also when
// nothing was); false on a file-system error (a locked or busy file).
bool tryDeleteFile(const std::filesystem::path& path);

// Later attempts at deleting files that could not be deleted at once (a
// player still holds them open). At most one chain per path; chains live
// only while the program runs. Main thread only.
class DeleteRetries : public std::enable_shared_from_this<DeleteRetries> {
 public:
  static std::shared_ptr<DeleteRetries> create(RetryTimer timer = mainLoopRetryTimer());

  // Tries once; on failure starts the chain of deleteRetryDelays() and
  // answers false.
  bool deleteFileWithRetry(const std::string& path);
  // Retries after each delay in turn until the delete succeeds or the delays
  // run out. Ignored when the list is empty or the path already has a chain.
  // Never throws.
  void scheduleDeleteRetry(const std::string& path,
                           const std::vector<std::chrono::milliseconds>& delays);
  // The paths that currently wait for a retry.
  const std::set<std::string>& pendingDeleteRetries() const { return pending_; }

 private:
  explicit DeleteRetries(RetryTimer timer) : timer_(std::move(timer)) {}
  void retryDeleteFile(const std::string& path, std::vector<std::chrono::milliseconds> remaining);

  RetryTimer timer_;
  std::set<std::string> pending_;
};

}  // namespace tandrel
