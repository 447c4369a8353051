/*
 * Runs jobs in order within their kind, up to that kind's limit, and keeps their records for the
 * screens. A job goes from enqueue to its waiting line, then through startNext and runEntry to a
 * detached thread. Its end is posted back to the main thread, where bodyEnded records the outcome
 * and frees the slot for the next job. The threads hold the entry and the shared link rather than
 * the queue, so a body may still be running when the queue goes.
 */
#include "core/job_queue.h"

#include <algorithm>
#include <thread>

#include "core/app_failure.h"
#include "core/job_entry.h"
#include "core/job_progress.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

bool isFinished(const JobEntry& entry) {
  return entry.queue.status != JobStatus::queued && entry.queue.status != JobStatus::running;
}

}  // namespace

// The clock is copied into the link because body threads read it when they report, possibly after
// the queue is gone.
JobQueue::JobQueue(Clock clock)
    : clock_(std::move(clock)), link_(std::make_shared<JobQueueLink>()) {
  link_->queue = this;
  link_->clock = clock_;
}

JobQueue::~JobQueue() { dispose(); }

EnqueuedJob JobQueue::enqueue(Body body, std::string ownerKey, JobKind kind, std::string title) {
  auto entry = std::make_shared<JobEntry>();
  entry->id = newUuidV4();
  entry->kind = kind;
  entry->title = std::move(title);
  entry->body = std::move(body);
  entry->ownerKey = std::move(ownerKey);
  entry->queue.held = heldKinds_.contains(kind);
  entries_.push_back(entry);
  waiting_[kind].push_back(entry);
  // The new job is still queued, so it is never pruned here. Listeners hear of it as queued first,
  // then again from runEntry if a slot is free.
  pruneFinished();
  notifyListeners();
  startNext(kind);
  return {entry->id, entry->queue.finished};
}

void JobQueue::startNext(JobKind kind) {
  auto& line = waiting_[kind];
  while (!line.empty() && running_[kind] < jobKindMaxConcurrent(kind)) {
    const EntryPtr entry = line.front();
    line.erase(line.begin());
    // Counted before runEntry, whose listeners may enqueue again and re-enter this loop: the slot
    // must already look taken.
    ++running_[kind];
    runEntry(entry);
  }
}

void JobQueue::runEntry(const EntryPtr& entry) {
  entry->queue.status = JobStatus::running;
  // A held render takes its slot and starts its thread all the same, but the pause signal is set
  // before the body can look at it.
  applyPause(*entry, clock_());
  notifyListeners();
  // A thread of its own: bodies block for minutes on programs and must not
  // starve the shared worker pool.
  std::thread([entry, link = link_] {
    std::exception_ptr error;
    std::string trace;
    try {
      JobProgress progress(entry, link);
      entry->body(progress);
    } catch (const AppFailure&) {
      error = std::current_exception();
    } catch (...) {
      error = std::current_exception();
      trace = captureStackTrace();
    }
    // Ending a job changes main-thread state, so it is posted. The link is checked there and not
    // here, as dispose clears it on that same thread.
    postToMain([entry, link, error, trace] {
      if (link->queue) {
        link->queue->bodyEnded(entry, error, trace);
      } else {
        // Disposed: what the body holds (services that hold the queue) goes.
        entry->body = nullptr;
        if (!entry->queue.completed) {
          entry->queue.completed = true;
          entry->queue.completion.set_value();
        }
      }
    });
  }).detach();
}

void JobQueue::bodyEnded(const EntryPtr& entry, std::exception_ptr error,
                         const std::string& trace) {
  // Gives the slot back and fills it. This also happens when a listener throws out of finish;
  // otherwise the count would stay up and a kind limited to one job would never start another.
  const auto release = [&] {
    --running_[entry->kind];
    startNext(entry->kind);
  };
  try {
    if (!error) {
      finish(*entry, JobStatus::done);
    } else {
      try {
        std::rethrow_exception(error);
      } catch (const CancelledFailure&) {
        // Caught ahead of AppFailure, so a cancelled job gets neither a log line nor an error
        // text.
        finish(*entry, JobStatus::cancelled);
      } catch (const AppFailure& failure) {
        logger("JobQueue").warning("job \"" + entry->title + "\" failed", error);
        entry->queue.error = failure.message();
        finish(*entry, JobStatus::failed);
      } catch (...) {
        logger("JobQueue").severe("job \"" + entry->title + "\" crashed", error, trace);
        entry->queue.error = describeException(error);
        finish(*entry, JobStatus::failed);
      }
    }
  } catch (...) {
    release();
    throw;
  }
  release();
}

void JobQueue::finish(JobEntry& entry, JobStatus status) {
  entry.queue.status = status;
  entry.queue.userPaused = false;
  {
    // What the body said on the way ("Copying file…", a speed and time
    // left) is stale once the job has ended: only a status given with the
    // whole progress, the body's last word, stays; rows then show the end
    // state.
    const auto report = entry.reported();
    // Must be read before progress becomes 1.0 below: a done job that last reported 0.8 loses its
    // text, one that reported 1.0 keeps it. The block also drops the mutex, which is not recursive
    // and is taken again next.
    if (status != JobStatus::done || report->progress != 1.0) report->statusText.reset();
  }
  if (status == JobStatus::done) {
    entry.reported()->progress = 1.0;
    // A done job is never run again: what its body holds (often a service
    // that holds this queue) is let go now.
    entry.body = nullptr;
  }
  if (!entry.queue.completed) {
    entry.queue.completed = true;
    entry.queue.completion.set_value();
  }
  notifyListeners();
}

// A pause adds the current stretch to activeTime and a resume opens a new one, so the estimate
// sees working time alone. A job started at 10 s, paused at 25 s and resumed at 40 s has 15 s
// stored and counts 25 s at 50 s. A repeated call with the same state leaves both fields alone.
void JobQueue::applyPause(JobEntry& entry, std::chrono::microseconds now) {
  const JobQueueState& state = entry.queue;
  const bool running = state.status == JobStatus::running;
  const bool paused = running && (state.userPaused || state.held);
  {
    const auto report = entry.reported();
    if (paused && report->activeSince) {
      report->activeTime += now - *report->activeSince;
      report->activeSince.reset();
    } else if (!paused && !report->activeSince && running) {
      report->activeSince = now;
    }
  }
  entry.pauseSignal.set(paused);
}

JobQueue::EntryPtr JobQueue::entryWithId(const std::string& id) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const EntryPtr& entry) { return entry->id == id; });
  return it == entries_.end() ? nullptr : *it;
}

// A queued job ends at once and gives back no slot, as it took none. A running one is only told
// through its token: it keeps its status until the body ends, and counts as done if the body
// returns normally.
void JobQueue::cancel(const std::string& id) {
  const EntryPtr entry = entryWithId(id);
  if (!entry) return;
  if (entry->queue.status == JobStatus::queued) {
    std::erase(waiting_[entry->kind], entry);
    finish(*entry, JobStatus::cancelled);
  } else if (entry->queue.status == JobStatus::running) {
    entry->cancelToken.cancel();
  }
}

void JobQueue::setPaused(const std::string& id, bool paused) {
  const EntryPtr entry = entryWithId(id);
  if (!entry || entry->queue.status != JobStatus::running || !jobKindPausable(entry->kind)) return;
  entry->queue.userPaused = paused;
  applyPause(*entry, clock_());
  notifyListeners();
}

// The hold is kept apart from userPaused, so releasing it leaves a render that the user paused
// still paused. Queued renders get the flag too, and it takes effect when they start.
void JobQueue::setRendersHeld(bool held) {
  if (heldKinds_.contains(JobKind::render) == held) return;
  if (held) {
    heldKinds_.insert(JobKind::render);
  } else {
    heldKinds_.erase(JobKind::render);
  }
  const auto now = clock_();
  for (const auto& entry : entries_) {
    if (entry->kind != JobKind::render) continue;
    entry->queue.held = held;
    if (entry->queue.status == JobStatus::running) applyPause(*entry, now);
  }
  notifyListeners();
}

void JobQueue::retry(const std::string& id) {
  const EntryPtr entry = entryWithId(id);
  if (!entry ||
      (entry->queue.status != JobStatus::failed && entry->queue.status != JobStatus::cancelled))
    return;
  // The local pointer keeps the old entry alive while its parts are copied. The new job has
  // another id, a fresh cancel token and a place at the end of the line.
  std::erase(entries_, entry);
  enqueue(entry->body, entry->ownerKey, entry->kind, entry->title);
}

void JobQueue::clearFinished() {
  std::erase_if(entries_, [](const EntryPtr& entry) { return isFinished(*entry); });
  notifyListeners();
}

void JobQueue::pruneFinished() {
  const auto finishedCount = size_t(std::count_if(
      entries_.begin(), entries_.end(), [](const EntryPtr& entry) { return isFinished(*entry); }));
  // With 53 finished jobs the excess is 3, and as entries_ is in enqueue order, the three enqueued
  // first go. The comparison keeps the unsigned subtraction from wrapping.
  size_t excess = finishedCount > kMaxFinished ? finishedCount - kMaxFinished : 0;
  std::erase_if(entries_, [&](const EntryPtr& entry) {
    if (excess == 0 || !isFinished(*entry)) return false;
    --excess;
    return true;
  });
}

Job JobQueue::snapshotOf(JobEntry& entry) const {
  Job job;
  job.id = entry.id;
  job.kind = entry.kind;
  job.title = entry.title;
  job.status = entry.queue.status;
  job.error = entry.queue.error;
  job.pausable = jobKindPausable(entry.kind);
  if (job.status == JobStatus::running) {
    if (entry.queue.userPaused) {
      job.pause = JobPause::user;
    } else if (entry.queue.held) {
      job.pause = JobPause::hold;
    }
  }
  const auto report = entry.reported();
  job.progress = report->progress;
  job.statusText = report->statusText;
  job.resultPath = report->resultPath;
  if (job.status == JobStatus::running && !job.pause) job.remaining = report->estimator.remaining();
  return job;
}

std::vector<Job> JobQueue::snapshots() const {
  std::vector<Job> jobs;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) jobs.push_back(snapshotOf(**it));
  return jobs;
}

std::vector<Job> JobQueue::jobsOf(const std::string& ownerKey) const {
  std::vector<Job> jobs;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if ((*it)->ownerKey == ownerKey) jobs.push_back(snapshotOf(**it));
  return jobs;
}

void JobQueue::dispose() {
  if (disposed_) return;
  // Set first, so that the finish calls below notify nobody. The null queue in the link does the
  // same for timers and body ends still to come.
  disposed_ = true;
  link_->queue = nullptr;
  for (const auto& entry : entries_) {
    entry->cancelToken.cancel();
    // A queued job never runs now; its waiters must not wait for ever.
    if (entry->queue.status == JobStatus::queued) finish(*entry, JobStatus::cancelled);
    // Nothing is retried any more; a running body lets go when it ends.
    if (entry->queue.status != JobStatus::running) entry->body = nullptr;
  }
  waiting_.clear();
  // Moved out first: a listener's captures may, as they go, remove other
  // listeners (a service whose last holder was the listener).
  const auto listeners = std::move(listeners_);
  listeners_.clear();
}

int JobQueue::addListener(std::function<void()> listener) {
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void JobQueue::removeListener(int id) { listeners_.erase(id); }

void JobQueue::notifyListeners() {
  if (disposed_) return;
  // A listener removed by an earlier one in the same round is still called, since the copy keeps
  // it.
  const auto listeners = listeners_;  // a listener may remove itself
  for (const auto& [id, listener] : listeners) listener();
}

}  // namespace tandrel
