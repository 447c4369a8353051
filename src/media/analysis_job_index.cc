/*
 * Remembers the latest job per source and looks that job up in the queue's snapshots to report its
 * failure.
 */
#include "media/analysis_job_index.h"

#include "core/job_queue.h"

namespace tandrel {

void AnalysisJobIndex::record(const std::string& assetId, const std::string& jobId) {
  const std::lock_guard lock(mutex_);
  // Overwrites an earlier job, so a retry hides the old failure.
  jobs_[assetId] = jobId;
}

std::optional<std::string> AnalysisJobIndex::jobOf(const std::string& assetId) const {
  const std::lock_guard lock(mutex_);
  const auto it = jobs_.find(assetId);
  if (it == jobs_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> analysisFailureOf(const AnalysisJobIndex& index, const JobQueue& queue,
                                             const std::string& assetId) {
  const auto jobId = index.jobOf(assetId);
  if (!jobId) return std::nullopt;
  for (const Job& job : queue.snapshots()) {
    if (job.id != *jobId) continue;
    if (job.status != JobStatus::failed) return std::nullopt;
    // A failed job without a message yields an empty string, not none, so the failure stays
    // visible.
    return job.error.value_or(std::string());
  }
  return std::nullopt;
}

}  // namespace tandrel
