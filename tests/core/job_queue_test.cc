/*
 * Drives a job queue and its progress estimator with bodies that run off the test's thread, while
 * the fixture replaces the clock with a counter the test moves by hand. Bodies usually block on a
 * gate, so the test decides when a running job ends; cancellation reaches them through the job's
 * token. Enqueueing, pausing and cancelling a queued job are checked directly in the snapshots,
 * whereas the end of a running body is awaited by running the main loop. Later tests leave the
 * fixture and check who keeps listeners and bodies alive around dispose.
 */
#include "core/job_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/app_failure.h"
#include "core/job_progress.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/process_runner.h"
#include "core/progress_estimator.h"

namespace tandrel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Micros = std::chrono::microseconds;

// Each step feeds a sample of active time and completed fraction, then checks the estimate. In the
// first case 0.5 after 2.5 s is a rate of 0.2 per second, so the missing 0.5 takes another 2.5 s.
// In the restart case progress falls to 0.1 at 4 s; two seconds later it is 0.3, a rate of 0.1 per
// second, which leaves 7 s for the other 0.7.
TEST(ProgressEstimator, EstimatesFromActiveTime) {
  struct Step {
    Micros t;
    double x;
    // An empty value means that no estimate may be given at this point, which differs from zero,
    // the answer for complete work.
    std::optional<Micros> remaining;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"first sample after warm-up", {{2500ms, 0.5, 2500ms}}},
      {"first sample during warm-up", {{1500ms, 0.5, std::nullopt}}},
      {"samples closer than a second keep the rate", {{2000ms, 0.2, 8s}, {2500ms, 0.9, 1s}}},
      // rate 0.1, then sample 0.3: 0.1 + (0.3 - 0.1) * 0.3 = 0.16 per second
      {"smoothing", {{1s, 0.1, std::nullopt}, {2s, 0.4, 3750ms}}},
      {"backwards restarts the warm-up",
       {{3s, 0.8, 750ms}, {4s, 0.1, std::nullopt}, {5s, 0.2, std::nullopt}, {6s, 0.3, 7s}}},
      {"complete", {{3s, 0.3, 7s}, {3500ms, 1.0, 0us}}},
      {"no progress yet", {{3s, 0.0, std::nullopt}}},
  };
  for (const auto& c : cases) {
    // The estimator carries its rate from sample to sample, so each case needs a fresh one.
    ProgressEstimator estimator;
    for (const auto& step : c.steps) {
      estimator.feed(step.t, step.x);
      EXPECT_EQ(estimator.remaining(), step.remaining) << c.name << " at " << step.t.count();
    }
  }
}

// A body that waits until the test opens it; it honours its cancel token.
// Bodies share the gate's state, so they may outlive the gate.
class Gate {
 public:
  // The lambda copies the shared pointer rather than `this`, which is what lets a body outlive its
  // gate. `before` runs on the body's thread after `started` is set and before the wait, so a test
  // can use it to report progress or publish its JobProgress.
  JobQueue::Body body(std::function<void(JobProgress&)> before = {}) {
    return [state = state_, before](JobProgress& progress) {
      state->started = true;
      if (before) before(progress);
      // An open gate wins over a cancelled token, because the token is looked at only while the
      // gate is closed. The short sleep keeps the polling from using a whole core.
      while (!state->open) {
        if (progress.cancelToken().isCancelled()) throw CancelledFailure("stopped");
        std::this_thread::sleep_for(2ms);
      }
    };
  }
  void open() { state_->open = true; }
  bool started() const { return state_->started; }

 private:
  // Both flags are atomic because the test and the body access them from different threads.
  struct State {
    std::atomic<bool> open{false};
    std::atomic<bool> started{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class JobQueueTest : public ::testing::Test {
 protected:
  // Time stands still for the queue unless a test calls advance(), so estimates come out exact
  // however long the test really takes.
  JobQueue queue{[this] { return Micros(now.load()); }};
  std::atomic<int64_t> now{0};

  // Searches a new snapshot on each call, so the returned Job is a copy that does not follow later
  // changes; call it again to see progress.
  Job job(const std::string& id) {
    for (const auto& j : queue.snapshots())
      if (j.id == id) return j;
    // The fatal ASSERT macros need a function returning void, so a missing id is recorded as a
    // failure and a default Job lets the caller carry on.
    ADD_FAILURE() << "no job " << id;
    return {};
  }
  std::vector<JobStatus> statuses(const std::vector<std::string>& ids) {
    std::vector<JobStatus> result;
    for (const auto& id : ids) result.push_back(job(id).status);
    return result;
  }
  // Runs the main loop while polling, so work the queue posts there can proceed. A timeout leaves
  // only this helper, not the calling test, whose later checks still run.
  void waitStatus(const std::string& id, JobStatus status) {
    ASSERT_TRUE(runMainLoopUntil([&] { return job(id).status == status; }, 10000))
        << "job " << id << " never reached " << int(status);
  }
  void advance(Micros by) { now += by.count(); }
};

TEST_F(JobQueueTest, EachKindRunsUpToItsLimitInEnqueueOrder) {
  using S = JobStatus;
  // The gates are separate so that jobs can be finished one at a time and in an order other than
  // that of enqueueing.
  Gate renders[3], downloads[3];
  std::vector<std::string> r, d;
  for (auto& gate : renders) r.push_back(queue.enqueue(gate.body(), "p", JobKind::render, "r").id);
  for (auto& gate : downloads)
    d.push_back(queue.enqueue(gate.body(), "p", JobKind::download, "d").id);
  // No main loop has run yet, so jobs within the limit are started by enqueue itself: one render
  // and two downloads, each kind counted on its own.
  EXPECT_THAT(statuses(r), ElementsAre(S::running, S::queued, S::queued));
  EXPECT_THAT(statuses(d), ElementsAre(S::running, S::running, S::queued));
  renders[0].open();
  waitStatus(r[0], S::done);
  // The freed slot is already taken by the next render when the first is seen as done; the third
  // still waits.
  EXPECT_THAT(statuses(r), ElementsAre(S::done, S::running, S::queued));
  // The body never reported any progress, so the full value comes from finishing.
  EXPECT_EQ(job(r[0]).progress, 1.0);
  // Ending the second download rather than the first shows that any freed slot lets the third one
  // start.
  downloads[1].open();
  waitStatus(d[2], S::running);
  for (auto& gate : renders) gate.open();
  for (auto& gate : downloads) gate.open();
  waitStatus(r[2], S::done);
  waitStatus(d[2], S::done);
  // Newest first, and per owner.
  EXPECT_EQ(queue.snapshots().front().id, d[2]);
  // Finished jobs still count for their owner: three renders and three downloads.
  EXPECT_EQ(queue.jobsOf("p").size(), 6u);
  EXPECT_TRUE(queue.jobsOf("other").empty());
}

TEST_F(JobQueueTest, CancelQueuedAndRunningJobs) {
  Gate first, second;
  const auto running = queue.enqueue(first.body(), "o", JobKind::transcribe, "a");
  const auto queued = queue.enqueue(second.body(), "o", JobKind::transcribe, "b");
  // The second job has no body running yet, so cancelling settles its status and its future within
  // the call, and its body is never entered.
  queue.cancel(queued.id);
  EXPECT_EQ(job(queued.id).status, JobStatus::cancelled);
  EXPECT_EQ(queued.finished.wait_for(0s), std::future_status::ready);
  EXPECT_FALSE(second.started());
  // A running job ends cooperatively: the gate's body has to notice the token and throw, hence the
  // wait.
  queue.cancel(running.id);
  waitStatus(running.id, JobStatus::cancelled);
  EXPECT_EQ(running.finished.wait_for(0s), std::future_status::ready);
  // An id the queue does not know must be ignored without an error.
  queue.cancel("unknown");

  // A program run by a body ends with the job.
  const auto program = queue.enqueue(
      [](JobProgress& progress) {
        ProcessRunOptions options;
        // Handing over the job's token lets the cancel reach the child process; otherwise the body
        // would sit in run() until the 30 seconds of sleep are over.
        options.cancelToken = progress.cancelToken();
        ProcessRunner().run("sleep", {"30"}, options);
      },
      "o", JobKind::transcribe, "sleep");
  // Cancelling before the job runs would only take the path for queued jobs, which is checked
  // above.
  ASSERT_TRUE(runMainLoopUntil([&] { return job(program.id).status == JobStatus::running; }, 5000));
  queue.cancel(program.id);
  waitStatus(program.id, JobStatus::cancelled);
}

TEST_F(JobQueueTest, FailuresBecomeFailedJobsAndAreLogged) {
  std::vector<LogRecord> records;
  // The listener writes to a local vector, so it has to be removed before the test ends. Removing
  // it before the retry below also keeps that job's new failure out of the two expected records.
  const int listener = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  const auto invalid = queue.enqueue([](JobProgress&) { throw ValidationFailure("bad input"); },
                                     "o", JobKind::analyze, "Analyze x");
  const auto crash = queue.enqueue([](JobProgress&) { throw std::logic_error("state broke"); }, "o",
                                   JobKind::analyze, "Analyze y");
  waitStatus(invalid.id, JobStatus::failed);
  waitStatus(crash.id, JobStatus::failed);
  removeLogListener(listener);
  EXPECT_EQ(job(invalid.id).error, "bad input");
  EXPECT_EQ(job(crash.id).error, "state broke");
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) EXPECT_EQ(r.loggerName, "JobQueue");
  // The records are told apart by level, so the test does not depend on which of the two jobs
  // fails first. A ValidationFailure is logged as a warning that the job failed, any other
  // exception here as a severe crash with a stack trace.
  const auto& warning = records[0].level == log_level::kWarning ? records[0] : records[1];
  const auto& severe = records[0].level == log_level::kWarning ? records[1] : records[0];
  EXPECT_EQ(warning.message, "job \"Analyze x\" failed");
  EXPECT_EQ(severe.level, log_level::kSevere);
  EXPECT_EQ(severe.message, "job \"Analyze y\" crashed");
  EXPECT_TRUE(severe.stackTrace.has_value());

  // Retry replaces the failed job by a new one at the head.
  queue.retry(invalid.id);
  const auto jobs = queue.snapshots();
  EXPECT_NE(jobs.front().id, invalid.id);
  EXPECT_EQ(jobs.front().title, "Analyze x");
  EXPECT_EQ(jobs.size(), 2u);
  waitStatus(jobs.front().id, JobStatus::failed);
  queue.retry(jobs.front().id);
  queue.retry("unknown");
}

// A status a body reported on the way does not outlive the job: only one
// given with the whole progress stays once it is done.
TEST_F(JobQueueTest, TheStatusFollowsTheEndState) {
  // The expected text is present in just one row: success after a report of 1.0. The report of 0.4
  // also sets a text, which has to be gone after each of the three endings.
  const struct {
    const char* name;
    double progress;
    int ending;  // 0 returns, 1 fails, 2 is cancelled
    JobStatus status;
    std::optional<std::string> statusText;
  } cases[] = {
      {"done on the way", 0.4, 0, JobStatus::done, std::nullopt},
      {"done with a last word", 1.0, 0, JobStatus::done, "Uploaded"},
      {"failed", 0.4, 1, JobStatus::failed, std::nullopt},
      {"cancelled", 0.4, 2, JobStatus::cancelled, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id =
        queue
            .enqueue(
                [c](JobProgress& progress) {
                  progress.report(c.progress == 1.0 ? "Uploaded" : "Copying file…", c.progress);
                  if (c.ending == 1) throw ValidationFailure("broken");
                  if (c.ending == 2) {
                    // Waits for the test's cancel before throwing, so the job ends as cancelled
                    // and not as failed.
                    while (!progress.cancelToken().isCancelled()) {
                      std::this_thread::sleep_for(2ms);
                    }
                    throw CancelledFailure("stopped");
                  }
                },
                "o", JobKind::analyze, c.name)
            .id;
    if (c.ending == 2) {
      // The text must be visible before the cancel; if the job were cancelled earlier, there would
      // be no status to clear and the check would prove nothing.
      ASSERT_TRUE(runMainLoopUntil([&] { return job(id).statusText.has_value(); }, 10000));
      queue.cancel(id);
    }
    waitStatus(id, c.status);
    EXPECT_EQ(job(id).statusText, c.statusText);
  }
}

TEST_F(JobQueueTest, KeepsTheFiftyNewestFinishedJobs) {
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) {
    ids.push_back(queue.enqueue([](JobProgress&) {}, "o", JobKind::download, std::to_string(i)).id);
    // Waiting for each job before adding the next makes the order of finishing the same as the
    // order of the titles.
    waitStatus(ids.back(), JobStatus::done);
  }
  Gate gate;
  queue.enqueue(gate.body(), "o", JobKind::download, "new");
  const auto jobs = queue.snapshots();
  // Of the titles 0 to 59 the newest fifty, 10 to 59, remain, and the unfinished job comes on top
  // without using up one of those places: 50 + 1 = 51.
  ASSERT_EQ(jobs.size(), 51u);
  EXPECT_EQ(jobs.back().title, "10");
  queue.clearFinished();
  EXPECT_EQ(queue.snapshots().size(), 1u);
  gate.open();
}

TEST_F(JobQueueTest, PauseStopsTheClockOfTheEstimate) {
  Gate gate;
  // Publishes the body's JobProgress so the test can report at chosen clock readings. The pointer
  // may be used only while the closed gate keeps the body running.
  std::atomic<JobProgress*> reporter{nullptr};
  const auto render = queue.enqueue(gate.body([&](JobProgress& p) { reporter = &p; }), "o",
                                    JobKind::render, "render");
  ASSERT_TRUE(runMainLoopUntil([&] { return reporter.load() != nullptr; }, 5000));
  advance(1s);
  queue.setPaused(render.id, true);
  EXPECT_EQ(job(render.id).pause, JobPause::user);
  EXPECT_TRUE(reporter.load()->pauseSignal().value());
  advance(10s);
  // Text is still accepted during a pause, and the snapshot shows it without a turn of the main
  // loop.
  reporter.load()->report("half");
  EXPECT_EQ(job(render.id).statusText, "half");
  queue.setPaused(render.id, false);
  EXPECT_FALSE(reporter.load()->pauseSignal().value());
  advance(1500ms);
  // An empty text means unchanged, so "half" stays while the progress moves.
  reporter.load()->report(std::nullopt, 0.5);
  // 2.5 s of active time at 0.5: 2.5 s left; the ten paused seconds count not.
  EXPECT_EQ(job(render.id).remaining, Micros(2'500'000));
  EXPECT_EQ(job(render.id).statusText, "half");
  EXPECT_EQ(job(render.id).pause, std::nullopt);
  queue.setPaused(render.id, true);
  EXPECT_EQ(job(render.id).remaining, std::nullopt);  // no estimate while paused
  // Pausing only raises a signal that a body may heed. This one does not look at it, so the job
  // finishes although it is still paused.
  gate.open();
  waitStatus(render.id, JobStatus::done);
}

// Two conditions are taken apart here: the download runs but cannot be paused, and the second
// render could be paused but is still queued. In both cases the request is dropped, not
// remembered.
TEST_F(JobQueueTest, PauseOnlyAppliesToRunningPausableJobs) {
  Gate download, render, queuedRender;
  const auto d = queue.enqueue(download.body(), "o", JobKind::download, "d");
  queue.enqueue(render.body(), "o", JobKind::render, "r");
  const auto q = queue.enqueue(queuedRender.body(), "o", JobKind::render, "q");
  queue.setPaused(d.id, true);
  queue.setPaused(q.id, true);
  EXPECT_EQ(job(d.id).pause, std::nullopt);
  // Being pausable follows from the kind, so a queued render has it before it starts.
  EXPECT_TRUE(job(d.id).pausable == false && job(q.id).pausable);
  EXPECT_EQ(job(q.id).pause, std::nullopt);
  for (Gate* gate : {&download, &render, &queuedRender}) gate->open();
  waitStatus(q.id, JobStatus::done);
}

TEST_F(JobQueueTest, HeldRendersPauseAndStartPaused) {
  Gate first, second, download;
  // Starts at -1 so that "the body has not run yet" differs from the 0 or 1 it stores for the
  // pause signal.
  std::atomic<int> startedPaused{-1};
  const auto r1 = queue.enqueue(first.body(), "o", JobKind::render, "r1");
  const auto d = queue.enqueue(download.body(), "o", JobKind::download, "d");
  queue.setRendersHeld(true);
  EXPECT_EQ(job(r1.id).pause, JobPause::hold);
  EXPECT_EQ(job(d.id).pause, std::nullopt);
  const auto r2 =
      queue.enqueue(second.body([&](JobProgress& p) { startedPaused = p.pauseSignal().value(); }),
                    "o", JobKind::render, "r2");
  // The hold does not keep queued renders from starting. Once r1 gives up the slot, r2 runs and
  // finds its pause signal already set.
  first.open();
  ASSERT_TRUE(runMainLoopUntil([&] { return startedPaused != -1; }, 5000));
  EXPECT_EQ(startedPaused, 1);
  EXPECT_EQ(job(r2.id).pause, JobPause::hold);
  // A user pause outlasts the release of the hold.
  queue.setPaused(r2.id, true);
  // r2 is now paused for two reasons. Releasing the hold removes one of them, and the user's pause
  // remains until it is lifted separately.
  queue.setRendersHeld(false);
  EXPECT_EQ(job(r2.id).pause, JobPause::user);
  queue.setPaused(r2.id, false);
  EXPECT_EQ(job(r2.id).pause, std::nullopt);
  second.open();
  download.open();
  waitStatus(r2.id, JobStatus::done);
}

TEST_F(JobQueueTest, ProgressReachesListenersOncePerFrame) {
  int notifications = 0;
  queue.addListener([&] { ++notifications; });
  Gate gate;
  std::atomic<bool> reported{false};
  const auto id = queue
                      .enqueue(gate.body([&](JobProgress& p) {
                        for (int i = 1; i <= 10000; ++i) p.report(std::nullopt, i / 1e4);
                        p.setResultPath("/out.mp4");
                        // Set last, so once the test sees it, all 10000 reports and the result
                        // path have been handed in.
                        reported = true;
                      }),
                               "o", JobKind::render, "r")
                      .id;
  while (!reported) std::this_thread::sleep_for(1ms);  // the main loop does not run meanwhile
  // Discards what was counted up to here, so that only notifications delivered by the loop below
  // are measured.
  notifications = 0;
  // The condition never holds, so the loop runs for its whole time limit and would also deliver
  // surplus notifications if there were any.
  runMainLoopUntil([] { return false; }, 100);
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(job(id).progress, 1.0);
  EXPECT_EQ(job(id).resultPath, "/out.mp4");
  gate.open();
  waitStatus(id, JobStatus::done);
}

TEST_F(JobQueueTest, DisposeCancelsEverything) {
  Gate running, queued;
  const auto a = queue.enqueue(running.body(), "o", JobKind::render, "a");
  const auto b = queue.enqueue(queued.body(), "o", JobKind::render, "b");
  int notifications = 0;
  queue.addListener([&] { ++notifications; });
  // The queued job's future is ready as soon as dispose returns, while the running one needs its
  // body to see the token first. The listener hears of neither, not even when the running job ends
  // later.
  queue.dispose();
  EXPECT_EQ(b.finished.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(
      runMainLoopUntil([&] { return a.finished.wait_for(0s) == std::future_status::ready; }, 5000));
  EXPECT_EQ(notifications, 0);
}

// A listener may hold the last reference to something that removes its own
// listener as it goes (a service that watches the queue): disposing the
// queue drops it without touching the list it is clearing.
TEST(JobQueueListeners, OnesLeavingWhileTheQueueDropsThemAreSafe) {
  JobQueue queue;
  struct RemovesOnDestruction {
    JobQueue* queue;
    int id = 0;
    ~RemovesOnDestruction() { queue->removeListener(id); }
  };
  for (int i = 0; i < 8; ++i) {
    auto watcher = std::make_shared<RemovesOnDestruction>(RemovesOnDestruction{&queue});
    // The watcher removes this empty listener, while the second one holds the watcher. After each
    // round that closure is its only owner, so dropping the closure in dispose calls
    // removeListener in the middle of the clearing.
    watcher->id = queue.addListener([] {});
    queue.addListener([watcher] {});
  }
  queue.dispose();
  // Notifying a disposed queue must be harmless, with no listeners left to call.
  queue.notifyListeners();
}

TEST(JobQueueBodies, WhatABodyHoldsGoesOnceItCannotRunAgain) {
  // A service that holds the queue, held by its job's body: the cycle the
  // queue must break so that both can go.
  struct Service {
    std::shared_ptr<JobQueue> queue;
  };
  const auto queue = std::make_shared<JobQueue>();
  // Returns only a weak pointer. The local service goes away on return, so whether the pointer has
  // expired tells whether the queue still keeps the body.
  const auto enqueueHeld = [&](std::function<void()> work) {
    auto service = std::make_shared<Service>(Service{queue});
    std::weak_ptr<Service> weak = service;
    const auto job =
        queue->enqueue([service, work](JobProgress&) { work(); }, "o", JobKind::analyze, "held");
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return job.finished.wait_for(0s) == std::future_status::ready; }, 10000));
    return weak;
  };
  const auto done = enqueueHeld([] {});
  EXPECT_TRUE(done.expired()) << "a done job is never run again";
  const auto failed = enqueueHeld([] { throw ValidationFailure("no"); });
  EXPECT_FALSE(failed.expired()) << "a failed job may be retried";
  Gate gate;
  auto service = std::make_shared<Service>(Service{queue});
  std::weak_ptr<Service> running = service;
  const auto job =
      queue->enqueue([service, body = gate.body()](JobProgress& progress) { body(progress); }, "o",
                     JobKind::analyze, "running");
  // Leaves the body's capture as the only owner, so `running` can expire only when the queue and
  // the worker have let the body go.
  service.reset();
  ASSERT_TRUE(runMainLoopUntil([&] { return gate.started(); }, 10000));

  queue->dispose();
  // Disposing rules out a retry, so the failed job's body is released within the call, without
  // running the main loop.
  EXPECT_TRUE(failed.expired());
  EXPECT_TRUE(runMainLoopUntil([&] { return running.expired(); }, 10000))
      << "a running body lets go when it ends";
}

// A finished transcription is not a finished analysis or render, and a failed render does not
// count either: the last predicate needs both the right kind and success.
TEST(JobPredicates, Table) {
  Job job;
  job.kind = JobKind::transcribe;
  job.status = JobStatus::running;
  EXPECT_TRUE(isJobActive(job) && isActiveTranscribeJob(job) && !isJobFinished(job));
  job.status = JobStatus::done;
  EXPECT_TRUE(isJobFinished(job) && !isActiveTranscribeJob(job) &&
              !isFinishedAnalysisOrRender(job));
  job.kind = JobKind::render;
  EXPECT_TRUE(isFinishedAnalysisOrRender(job));
  job.status = JobStatus::failed;
  EXPECT_FALSE(isFinishedAnalysisOrRender(job));
  EXPECT_EQ(jobKindMaxConcurrent(JobKind::download), 2);
  EXPECT_EQ(jobKindFallbackLabel(JobKind::analyze), "Analisis media");
}

}  // namespace
}  // namespace tandrel
