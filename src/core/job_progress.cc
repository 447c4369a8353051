/*
 * Carries what a job's body reports from its thread to the main one. The report is written to the
 * entry under its mutex, then a timer on the default GLib main context wakes the queue's
 * listeners. The shared link between them can outlive the queue, and its queue pointer is read in
 * the timer callback, not on the body's thread.
 */
#include "core/job_progress.h"

#include <glib.h>

#include <algorithm>

#include "core/job_entry.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/thread_handoff.h"

namespace tandrel {
namespace {

// About one display frame: the longest a report waits to reach the screens.
constexpr guint kFrameMs = 16;

void scheduleNotification(const std::shared_ptr<JobQueueLink>& link) {
  // The first report sets the flag and later ones return, so ten reports within 16 ms cause one
  // notification.
  if (link->notifyScheduled.exchange(true)) return;
  GSource* source = g_timeout_source_new(kFrameMs);
  auto* held = new std::shared_ptr<JobQueueLink>(link);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        takeOver(data);
        auto& link = *static_cast<std::shared_ptr<JobQueueLink>*>(data);
        // Cleared before the listeners run, so a report made while they read gets a timer of its
        // own.
        link->notifyScheduled = false;
        runGuarded([&] {
          if (link->queue) link->queue->notifyListeners();
        });
        return G_SOURCE_REMOVE;
      },
      held,
      [](gpointer data) {
        takeOver(data);
        delete static_cast<std::shared_ptr<JobQueueLink>*>(data);
      });
  handOver(held);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

JobProgress::JobProgress(std::shared_ptr<JobEntry> entry, std::shared_ptr<JobQueueLink> link)
    : entry_(std::move(entry)), link_(std::move(link)) {}

void JobProgress::report(std::optional<std::string> statusText, std::optional<double> fraction) {
  {
    // The lock ends with this block, before the notification is scheduled.
    const auto report = entry_->reported();
    if (statusText) report->statusText = std::move(statusText);
    if (fraction) {
      report->progress = fraction;
      report->estimator.feed(report->activeElapsed(link_->clock()), *fraction);
    }
  }
  scheduleNotification(link_);
}

void JobProgress::setResultPath(std::string path) {
  entry_->reported()->resultPath = std::move(path);
  scheduleNotification(link_);
}

const std::string& JobProgress::jobId() const { return entry_->id; }

const CancelToken& JobProgress::cancelToken() const { return entry_->cancelToken; }
const PauseSignal& JobProgress::pauseSignal() const { return entry_->pauseSignal; }

}  // namespace tandrel
