#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

enum class JobKind { download, analyze, transcribe, render };
enum class JobStatus { queued, running, done, failed, cancelled };
// Why a running job is paused: by the user, or held by the application
// (renders on battery power).
enum class JobPause { user, hold };

// Whether the user may pause running jobs of the kind.
bool jobKindPausable(JobKind kind);
// How many jobs of the kind may run at once.
int jobKindMaxConcurrent(JobKind kind);
// The label shown when no localized label exists.
std::string_view jobKindFallbackLabel(JobKind kind);
// The value name ("transcribe").
std::string_view jobKindName(JobKind kind);

// The time all job times are read from: a process-wide monotonic stopwatch
// started at first use. Thread-safe.
std::chrono::microseconds jobClockNow();

// An immutable view of one job for screens.
struct Job {
  std::string id;
  JobKind kind = JobKind::download;
  std::string title;
  JobStatus status = JobStatus::queued;
  std::optional<double> progress;
  std::optional<std::string> statusText;
  std::optional<std::string> error;
  std::optional<std::string> resultPath;
  // Only while running.
  std::optional<JobPause> pause;
  // Only while running and not paused.
  std::optional<std::chrono::microseconds> remaining;
  bool pausable = false;
  bool operator==(const Job&) const = default;
};

bool isJobActive(const Job& job);
bool isJobFinished(const Job& job);
bool isTranscribeJob(const Job& job);
// A transcription that is queued or running.
bool isActiveTranscribeJob(const Job& job);
// A finished analysis or render, which refreshes lists of their results.
bool isFinishedAnalysisOrRender(const Job& job);
// The first transcription of jobs listed newest first.
std::optional<Job> newestTranscription(const std::vector<Job>& jobs);
// A progress fraction as a whole percentage; 0 without one.
int wholePercent(const std::optional<double>& progress);

}  // namespace tandrel
