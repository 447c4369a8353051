#pragma once

#include <optional>
#include <string>

#include "core/job.h"

namespace tandrel::testing {

// A job snapshot as the queue reports it.
inline Job sampleJob(std::string id, JobKind kind, JobStatus status,
                     std::optional<double> progress = {}) {
  Job j;
  j.id = std::move(id);
  j.kind = kind;
  j.status = status;
  j.progress = progress;
  return j;
}

}  // namespace tandrel::testing
