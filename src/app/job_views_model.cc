/*
 * Picks the jobs a strip shows and works out which first step a project has reached. Both
 * functions decide from the inputs passed in and keep no state. firstStepsOf walks the sources
 * once, gathering the usable ones, the first ready one and the first active transcription; after
 * that a ready source outranks a running job.
 */
#include "app/job_views_model.h"

#include <algorithm>
#include <cmath>

#include "core/formatting.h"
#include "core/media_kind.h"
#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

constexpr size_t kStripMaxJobs = 5;

}  // namespace

std::vector<Job> jobStripJobs(const std::vector<Job>& ownerJobs,
                              const std::optional<std::set<JobKind>>& kinds) {
  std::vector<Job> shown;
  for (const auto& job : ownerJobs) {
    // Counts kept jobs only, so skipped ones take no place.
    if (shown.size() == kStripMaxJobs) break;
    if (kinds && !kinds->contains(job.kind)) continue;
    if (isJobActive(job) || job.status == JobStatus::failed) shown.push_back(job);
  }
  return shown;
}

std::optional<FirstSteps> firstStepsOf(const FirstStepsInput& input) {
  if (input.loading || input.hasReel) return std::nullopt;
  FirstSteps steps;
  if (input.sources.empty()) {
    steps.action = FirstSteps::Action::importVideo;
    return steps;
  }
  std::optional<Job> activeJob;
  for (const auto& source : input.sources) {
    if (source.durationMs <= 0) continue;
    steps.considered.push_back(source);
    // Without sound there is nothing to transcribe, so such a source is ready at once.
    bool ready = !source.hasAudio || input.transcribedAssetIds.contains(source.id);
    if (ready && !steps.firstReady) steps.firstReady = source;
    // An empty std::function would throw when called, hence the jobsOf test.
    if (!activeJob && input.jobsOf) {
      for (const auto& job : input.jobsOf(source.id)) {
        if (isActiveTranscribeJob(job)) {
          activeJob = job;
          break;
        }
      }
    }
  }
  if (steps.firstReady) {
    steps.step = 2;
    steps.action = FirstSteps::Action::makeClips;
    steps.transcribeSkipped = std::none_of(
        steps.considered.begin(), steps.considered.end(),
        [&](const MediaAsset& source) { return input.transcribedAssetIds.contains(source.id); });
    return steps;
  }
  steps.step = 1;
  if (activeJob) {
    steps.action = FirstSteps::Action::transcribing;
    steps.percent = wholePercent(activeJob->progress);
  } else if (!steps.considered.empty()) {
    // With sources but no duration above zero, the action stays none at step 1.
    steps.action = FirstSteps::Action::transcribeNow;
  }
  return steps;
}

}  // namespace tandrel
