#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tandrel {

class JobQueue;

// Which job last analysed each source, so a screen can tell a source whose
// analysis failed from one still being analysed. Thread-safe (the mutex
// guards jobs_): analyses are queued from job bodies too.
class AnalysisJobIndex {
 public:
  void record(const std::string& assetId, const std::string& jobId);
  std::optional<std::string> jobOf(const std::string& assetId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> jobs_;
};

// The message of the source's latest analysis while that job has failed;
// none while it is queued or running, after it ended otherwise, or when no
// analysis of the source is known. Main thread (reads the queue).
std::optional<std::string> analysisFailureOf(const AnalysisJobIndex& index, const JobQueue& queue,
                                             const std::string& assetId);

}  // namespace tandrel
