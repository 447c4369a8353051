#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/job.h"

namespace tandrel {

class AppLocalizations;

// What one job's row shows, decided from its snapshot alone.
struct JobRowModel {
  enum class Icon { paused, queued, running, done, failed, cancelled };
  Icon icon = Icon::queued;
  std::string statusLine;
  bool statusIsError = false;
  // While running: the bar (indeterminate without a progress), muted while paused.
  bool showProgress = false;
  bool progressMuted = false;
  std::optional<std::string> percent;
  bool pauseButton = false;
  bool resumeButton = false;
  bool folderButton = false;
  bool retryButton = false;
  std::string retryTooltip;
  bool cancelButton = false;
};

JobRowModel jobRowModel(const Job& job, const AppLocalizations& texts);

// "m:ss" below an hour, "h:mm:ss" from one hour on; whole seconds, truncated.
std::string formatTimeLeft(std::chrono::microseconds remaining);

}  // namespace tandrel
