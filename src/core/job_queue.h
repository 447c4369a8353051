#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/job.h"

namespace tandrel {

class JobProgress;
struct JobEntry;
struct JobQueueLink;

struct EnqueuedJob {
  std::string id;
  // Ready (without error) once the job is done, failed or cancelled.
  std::shared_future<void> finished;
};

// The application's one queue of background jobs. Every method runs on the
// main thread; bodies run on threads of their own (they block on programs
// and downloads) and talk back through their JobProgress. Listeners hear of
// every change: at once for the queue's own operations, coalesced to one per
// frame for progress reports.
class JobQueue {
 public:
  using Body = std::function<void(JobProgress&)>;
  using Clock = std::function<std::chrono::microseconds()>;

  static constexpr size_t kMaxFinished = 50;

  // clock must be thread-safe and never go backwards.
  explicit JobQueue(Clock clock = jobClockNow);
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // The body ends by returning (done) or throwing: CancelledFailure gives
  // cancelled, anything else failed.
  EnqueuedJob enqueue(Body body, std::string ownerKey, JobKind kind, std::string title);
  // Newest first.
  std::vector<Job> snapshots() const;
  std::vector<Job> jobsOf(const std::string& ownerKey) const;
  void cancel(const std::string& id);
  // Only for running jobs of a pausable kind.
  void setPaused(const std::string& id, bool paused);
  // Re-enqueues a failed or cancelled job as a new job.
  void retry(const std::string& id);
  void clearFinished();
  // Holds (pauses) or releases every render job, running or enqueued later.
  void setRendersHeld(bool held);
  // Cancels every job and stops notifying; the destructor does it too.
  void dispose();

  int addListener(std::function<void()> listener);
  void removeListener(int id);
  void notifyListeners();

 private:
  using EntryPtr = std::shared_ptr<JobEntry>;
  EntryPtr entryWithId(const std::string& id) const;
  void startNext(JobKind kind);
  void runEntry(const EntryPtr& entry);
  void bodyEnded(const EntryPtr& entry, std::exception_ptr error, const std::string& trace);
  void finish(JobEntry& entry, JobStatus status);
  void applyPause(JobEntry& entry, std::chrono::microseconds now);
  void pruneFinished();
  Job snapshotOf(JobEntry& entry) const;

  Clock clock_;
  std::shared_ptr<JobQueueLink> link_;
  std::vector<EntryPtr> entries_;
  std::map<JobKind, std::vector<EntryPtr>> waiting_;
  std::map<JobKind, int> running_;
  std::set<JobKind> heldKinds_;
  std::map<int, std::function<void()>> listeners_;
  int nextListenerId_ = 1;
  bool disposed_ = false;
};

}  // namespace tandrel
