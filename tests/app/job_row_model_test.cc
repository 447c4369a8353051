/*
 * Checks how remaining time is formatted and how a job's status, pause state and kind turn into
 * the icon, texts and buttons of its row. Several jobs are copies of an earlier one with a few
 * fields changed, so changing a base job also changes the cases built from it.
 */
#include "app/job_row_model.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

using std::chrono::seconds;

TEST(JobRowModel, TimeLeftReadsMinutesBelowAnHourAndHoursFromOne) {
  EXPECT_EQ(formatTimeLeft(seconds(65)), "1:05");
  EXPECT_EQ(formatTimeLeft(seconds(3725)), "1:02:05");
  // One microsecond short of an hour: fractions of a second are cut off, not rounded up to
  // 1:00:00.
  EXPECT_EQ(formatTimeLeft(std::chrono::microseconds(3599'999'999)), "59:59");
  EXPECT_EQ(formatTimeLeft(seconds(0)), "0:00");
}

TEST(JobRowModel, StateDecidesIconStatusAndActions) {
  const auto texts = AppLocalizations::forLocale("en");
  Job running;
  running.id = "j";
  running.kind = JobKind::render;
  running.title = "R";
  running.status = JobStatus::running;
  running.progress = 0.426;
  running.remaining = seconds(3725);
  running.pausable = true;
  Job held = running;
  held.pause = JobPause::hold;
  held.remaining.reset();
  Job userPaused = held;
  userPaused.pause = JobPause::user;
  Job failedDownload;
  failedDownload.id = "d";
  failedDownload.status = JobStatus::failed;
  failedDownload.error = "timed out";
  Job failedRender = failedDownload;
  failedRender.kind = JobKind::render;
  Job doneNoPath;
  doneNoPath.status = JobStatus::done;

  auto m = jobRowModel(running, texts);
  EXPECT_EQ(m.icon, JobRowModel::Icon::running);
  EXPECT_EQ(m.statusLine, "Running · " + texts.jobTimeLeft("1:02:05"));
  // 42.6 percent is rounded to the nearest whole number.
  EXPECT_EQ(m.percent, "43%");
  EXPECT_TRUE(m.pauseButton && m.cancelButton && !m.resumeButton);

  m = jobRowModel(held, texts);
  EXPECT_EQ(m.icon, JobRowModel::Icon::paused);
  EXPECT_EQ(m.statusLine, texts.jobPausedOnBattery());
  EXPECT_TRUE(m.progressMuted && m.cancelButton);
  // Unlike the user's own pause below, a hold offers no resume button.
  EXPECT_FALSE(m.pauseButton || m.resumeButton);

  m = jobRowModel(userPaused, texts);
  EXPECT_EQ(m.statusLine, texts.jobPaused());
  EXPECT_TRUE(m.resumeButton && !m.pauseButton);

  auto download = jobRowModel(failedDownload, texts);
  auto render = jobRowModel(failedRender, texts);
  EXPECT_TRUE(download.retryButton && download.statusIsError && !download.cancelButton);
  EXPECT_EQ(download.statusLine, "timed out");
  // The two failed jobs differ only in kind, so the retry tooltip has to depend on it.
  EXPECT_NE(download.retryTooltip, render.retryTooltip);

  m = jobRowModel(doneNoPath, texts);
  EXPECT_EQ(m.icon, JobRowModel::Icon::done);
  // No path was set on this job, so even a finished row has no folder button.
  EXPECT_FALSE(m.folderButton || m.retryButton || m.cancelButton || m.showProgress);
}

}  // namespace
}  // namespace tandrel
