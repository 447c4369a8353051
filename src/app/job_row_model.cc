/*
 * Turns one job snapshot into the finished values a row displays. jobRowModel fills a fresh model
 * from top to bottom: iconOf gives the icon, the first matching source gives the status line, and
 * the job's status and pause together settle the progress bar and the buttons. No state is kept
 * between calls.
 */
#include "app/job_row_model.h"

#include <cmath>
#include <cstdio>

#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

JobRowModel::Icon iconOf(const Job& job) {
  // Tested before the status, since a paused job can still be running by status, as the resume
  // button's condition shows.
  if (job.pause) return JobRowModel::Icon::paused;
  switch (job.status) {
    case JobStatus::queued:
      return JobRowModel::Icon::queued;
    case JobStatus::running:
      return JobRowModel::Icon::running;
    case JobStatus::done:
      return JobRowModel::Icon::done;
    case JobStatus::failed:
      return JobRowModel::Icon::failed;
    case JobStatus::cancelled:
      return JobRowModel::Icon::cancelled;
  }
  return JobRowModel::Icon::queued;
}

std::string statusLabel(JobStatus status, const AppLocalizations& texts) {
  switch (status) {
    case JobStatus::queued:
      return texts.jobStatusQueued();
    case JobStatus::running:
      return texts.jobStatusRunning();
    case JobStatus::done:
      return texts.doneAction();
    case JobStatus::failed:
      return texts.jobStatusFailed();
    case JobStatus::cancelled:
      return texts.cancelled();
  }
  return {};
}

}  // namespace

std::string formatTimeLeft(std::chrono::microseconds remaining) {
  long long total = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
  // A negative remainder would print a minus sign, so it shows as 0:00.
  if (total < 0) total = 0;
  char text[32];
  if (total < 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  } else {
    // 3725 seconds give 1, then 62 % 60 = 2, then 5: "1:02:05".
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  }
  return text;
}

JobRowModel jobRowModel(const Job& job, const AppLocalizations& texts) {
  JobRowModel model;
  model.icon = iconOf(job);
  const bool running = job.status == JobStatus::running;
  // The first match wins: a paused job shows its pause even when it carries an error or a status
  // text.
  if (job.pause == JobPause::user) {
    model.statusLine = texts.jobPaused();
  } else if (job.pause == JobPause::hold) {
    model.statusLine = texts.jobPausedOnBattery();
  } else if (job.error) {
    model.statusLine = *job.error;
  } else if (job.statusText) {
    model.statusLine = *job.statusText;
  } else {
    model.statusLine = statusLabel(job.status, texts);
  }
  if (job.remaining) {
    model.statusLine += " · " + texts.jobTimeLeft(formatTimeLeft(*job.remaining));
  }
  model.statusIsError = job.status == JobStatus::failed;
  model.showProgress = running;
  model.progressMuted = job.pause.has_value();
  if (running && job.progress) {
    // Rounded to the nearest whole number: 0.456 becomes "46%".
    model.percent = std::to_string(static_cast<int>(std::lround(*job.progress * 100))) + "%";
  }
  model.pauseButton = running && job.pausable && !job.pause;
  // A running job on hold gets neither the pause nor the resume button, so only cancel remains.
  model.resumeButton = running && job.pause == JobPause::user;
  model.folderButton = job.status == JobStatus::done && job.resultPath.has_value();
  model.retryButton = job.status == JobStatus::failed || job.status == JobStatus::cancelled;
  if (model.retryButton) {
    model.retryTooltip =
        job.kind == JobKind::download ? texts.jobResumeOrRetry() : texts.tryAgain();
  }
  model.cancelButton = job.status == JobStatus::queued || running;
  return model;
}

}  // namespace tandrel
