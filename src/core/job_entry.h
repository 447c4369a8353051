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

struct JobEntry {
  using Duration = std::chrono::microseconds;

  // Set at creation, then read-only.
  std::string id;
  JobKind kind = JobKind::download;
  std::string title;
  JobBody body;
  std::string ownerKey;
  CancelToken cancelToken;
  PauseSignal pauseSignal;

  // Main thread only.
  std::promise<void> completion;
  std::shared_future<void> finished = completion.get_future().share();
  bool completed = false;
  bool userPaused = false;
  bool held = false;
  JobStatus status = JobStatus::queued;
  std::optional<std::string> error;

  // mutex guards what the body's thread reports and what the time estimate
  // reads: progress, statusText, resultPath, estimator, activeTime and
  // activeSince.
  std::mutex mutex;
  std::optional<double> progress;
  std::optional<std::string> statusText;
  std::optional<std::string> resultPath;
  ProgressEstimator estimator;
  Duration activeTime{0};
  std::optional<Duration> activeSince;

  // Active running time at `now`; the caller holds mutex.
  Duration activeElapsed(Duration now) const {
    return activeTime + (activeSince ? now - *activeSince : Duration(0));
  }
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
