/*
 * Deletes files, trying again later when the file system refuses. A chain is a list of remaining
 * delays: scheduleDeleteRetry takes the first for a timer, and retryDeleteFile tries the delete
 * and, on failure, passes the rest back. pending_ holds the paths that wait for a timer.
 */
#include "core/delete_retry.h"

#include <glib.h>

#include <system_error>

#include "core/logging.h"
#include "core/main_loop.h"

namespace tandrel {

RetryTimer mainLoopRetryTimer() {
  return [](std::chrono::milliseconds delay, std::function<void()> fire) {
    // The heap-allocated callback belongs to the GLib source, whose destroy notify frees it once
    // the source is removed.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
          runGuarded(*static_cast<std::function<void()>*>(data));
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fire)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  };
}

std::vector<std::chrono::milliseconds> deleteRetryDelays() {
  using std::chrono::seconds;
  // After the immediate first try, 1 + 5 + 30 + 120 + 600 makes 756 seconds.
  return {seconds(1), seconds(5), seconds(30), seconds(120), seconds(600)};
}

bool tryDeleteFile(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return !error;
}

std::shared_ptr<DeleteRetries> DeleteRetries::create(RetryTimer timer) {
  // The private constructor rules out make_shared.
  return std::shared_ptr<DeleteRetries>(new DeleteRetries(std::move(timer)));
}

bool DeleteRetries::deleteFileWithRetry(const std::string& path) {
  if (tryDeleteFile(path)) return true;
  logger("DeleteRetries").info("cannot delete " + path + " yet; retrying later");
  scheduleDeleteRetry(path, deleteRetryDelays());
  return false;
}

void DeleteRetries::scheduleDeleteRetry(const std::string& path,
                                        const std::vector<std::chrono::milliseconds>& delays) {
  if (delays.empty() || !pending_.insert(path).second) return;
  std::vector<std::chrono::milliseconds> remaining(delays.begin() + 1, delays.end());
  // The weak pointer lets the object die while timers are outstanding; they then do nothing.
  timer_(delays.front(), [weak = weak_from_this(), path, remaining = std::move(remaining)] {
    if (const auto self = weak.lock()) self->retryDeleteFile(path, remaining);
  });
}

void DeleteRetries::retryDeleteFile(const std::string& path,
                                    std::vector<std::chrono::milliseconds> remaining) {
  // Must precede rescheduling, which ignores a path still in pending_.
  pending_.erase(path);
  if (tryDeleteFile(path)) return;
  if (remaining.empty()) {
    logger("DeleteRetries").info("gave up deleting " + path);
    return;
  }
  scheduleDeleteRetry(path, remaining);
}

}  // namespace tandrel
