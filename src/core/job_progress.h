#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "core/pause_signal.h"

namespace tandrel {

struct JobEntry;
struct JobQueueLink;

// Handed to a job's body. Thread-safe: the body reports from its own thread;
// screens hear of the changes at most once per frame.
class JobProgress {
 public:
  JobProgress(std::shared_ptr<JobEntry> entry, std::shared_ptr<JobQueueLink> link);

  // An omitted value keeps the previous one; a fraction also feeds the
  // time-left estimate.
  void report(std::optional<std::string> statusText, std::optional<double> fraction = {});
  void setResultPath(std::string path);
  // The job's id, for names of working files that must not collide.
  const std::string& jobId() const;
  // To pass to every program run of the body.
  const CancelToken& cancelToken() const;
  const PauseSignal& pauseSignal() const;

 private:
  std::shared_ptr<JobEntry> entry_;
  std::shared_ptr<JobQueueLink> link_;
};

}  // namespace tandrel
