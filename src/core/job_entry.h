#pragma once

// The queue's own record of a job, shared by job_queue.cc and
// job_progress.cc only.

#include <atomic>
#include <functional>
#include <future>
#include <mutex>

#include "core/cancel_token.h"
#include "core/job.h"
#include "core/pause_signal.h"
#include "core/progress_estimator.h"

namespace tandrel {

class JobProgress;
class JobQueue;
using JobBody = std::function<void(JobProgress&)>;
using JobClock = std::function<std::chrono::microseconds()>;

// What the body's thread reports and what the time estimate reads. The main
// thread writes the active time (pause rule) and reads the rest for
// snapshots; the body's thread writes through JobProgress. Reached only
// through JobEntry::reported(), which holds the entry's mutex.
struct JobReport {
  using Duration = std::chrono::microseconds;
  std::optional<double> progress;
  std::optional<std::string> statusText;
  std::optional<std::string> resultPath;
  ProgressEstimator estimator;
  Duration activeTime{0};
  std::optional<Duration> activeSince;

  // Active running time at `now`.
  Duration activeElapsed(Duration now) const {
    return activeTime + (activeSince ? now - *activeSince : Duration(0));
  }
};

// What only the queue touches, on the main thread; a body never reaches it.
struct JobQueueState {
  std::promise<void> completion;
  std::shared_future<void> finished = completion.get_future().share();
  bool completed = false;
  bool userPaused = false;
  bool held = false;
  JobStatus status = JobStatus::queued;
  std::optional<std::string> error;
};

// The report, borrowed with the entry's mutex held for as long as it lives.
class LockedJobReport {
 public:
  LockedJobReport(std::mutex& mutex, JobReport& report) : lock_(mutex), report_(report) {}
  JobReport* operator->() const { return &report_; }
  JobReport& operator*() const { return report_; }

 private:
  std::unique_lock<std::mutex> lock_;
  JobReport& report_;
};

struct JobEntry {
  // Set at creation, then read-only; any thread may read them.
  std::string id;
  JobKind kind = JobKind::download;
  std::string title;
  JobBody body;
  std::string ownerKey;
  CancelToken cancelToken;  // thread-safe
  PauseSignal pauseSignal;  // thread-safe

  // Main thread only.
  JobQueueState queue;

  // Any thread, under the entry's mutex.
  LockedJobReport reported() { return {mutex_, report_}; }

 private:
  std::mutex mutex_;
  JobReport report_;
};

// What a job's thread and the queue share for notifications: the queue
// (main thread only; null once disposed) and whether a coalesced notification
// is already waiting for the next frame.
struct JobQueueLink {
  JobQueue* queue = nullptr;
  std::atomic<bool> notifyScheduled{false};
  JobClock clock;
};

}  // namespace tandrel
