/*
 * Answers questions about jobs from plain values: per-kind settings come from one constant table,
 * and the predicates read just a job's status and kind. The clock stands apart from these, as its
 * start point is shared by the whole process. Nothing here changes a job.
 */
#include "core/job.h"

#include <cmath>

namespace tandrel {
namespace {

struct KindInfo {
  std::string_view name;
  bool pausable;
  int maxConcurrent;
  std::string_view fallbackLabel;
};

// Indexed by the numeric value of JobKind, so the rows must keep the enum's order: transcribe is 2
// and finds the third row.
constexpr KindInfo kKinds[] = {
    {"download", false, 2, "Download"},
    {"analyze", false, 2, "Analisis media"},
    {"transcribe", false, 1, "Transkrip"},
    {"render", true, 1, "Render"},
};

const KindInfo& infoOf(JobKind kind) { return kKinds[static_cast<int>(kind)]; }

}  // namespace

bool jobKindPausable(JobKind kind) { return infoOf(kind).pausable; }
int jobKindMaxConcurrent(JobKind kind) { return infoOf(kind).maxConcurrent; }
std::string_view jobKindFallbackLabel(JobKind kind) { return infoOf(kind).fallbackLabel; }
std::string_view jobKindName(JobKind kind) { return infoOf(kind).name; }

std::chrono::microseconds jobClockNow() {
  // Set once, on the first call, which therefore returns nearly zero.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

bool isJobActive(const Job& job) {
  return job.status == JobStatus::queued || job.status == JobStatus::running;
}
bool isJobFinished(const Job& job) { return !isJobActive(job); }
bool isTranscribeJob(const Job& job) { return job.kind == JobKind::transcribe; }
bool isActiveTranscribeJob(const Job& job) { return isTranscribeJob(job) && isJobActive(job); }
bool isFinishedAnalysisOrRender(const Job& job) {
  return job.status == JobStatus::done &&
         (job.kind == JobKind::analyze || job.kind == JobKind::render);
}

std::optional<Job> newestTranscription(const std::vector<Job>& jobs) {
  for (const auto& job : jobs) {
    if (job.kind == JobKind::transcribe) return job;
  }
  return std::nullopt;
}

int wholePercent(const std::optional<double>& progress) {
  // Halves round away from zero: 0.625 gives 63, and 0.996 already gives 100.
  return progress ? static_cast<int>(std::lround(*progress * 100)) : 0;
}

}  // namespace tandrel
