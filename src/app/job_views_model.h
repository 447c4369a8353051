#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/job.h"

// What the job-aware views embedded in other screens show, decided from
// snapshots alone.

namespace tandrel {

class AppLocalizations;

// The jobs of a subject's strip: of `ownerJobs` (newest first) those of the
// kinds (every kind without a set) that are queued, running or failed, at
// most five.
std::vector<Job> jobStripJobs(const std::vector<Job>& ownerJobs,
                              const std::optional<std::set<JobKind>>& kinds);

struct FirstStepsInput {
  bool loading = false;
  bool hasReel = false;
  std::vector<MediaAsset> sources;
  std::set<std::string> transcribedAssetIds;
  // The jobs of each source, keyed by the source's id, newest first.
  std::function<std::vector<Job>(const std::string& assetId)> jobsOf;
};

struct FirstSteps {
  enum class Action { none, importVideo, transcribing, transcribeNow, makeClips };
  // 0 import, 1 transcribe, 2 make clips.
  int step = 0;
  Action action = Action::none;
  // With Action::transcribing, whole percent.
  int percent = 0;
  // The sources with a duration, which transcribeNow transcribes.
  std::vector<MediaAsset> considered;
  // With Action::makeClips, the source the clipping workflow opens with.
  std::optional<MediaAsset> firstReady;
  // Past the transcribe step without any transcript (the ready sources have
  // no sound): that step is not done, only not needed.
  bool transcribeSkipped = false;
};

// None while loading or once the project has a reel: the banner is hidden.
std::optional<FirstSteps> firstStepsOf(const FirstStepsInput& input);

}  // namespace tandrel
