/*
 * Checks three functions over plain data, with no queue or window: which jobs a strip lists, which
 * first step a project stands on, and which title an asset shows. Jobs and assets come from small
 * builders, and the cases run from tables. The first-steps inputs look up jobs through a callback
 * into a map local to the test, so a later change to that map is seen by inputs built from then
 * on.
 */
#include "app/job_views_model.h"

#include <gtest/gtest.h>

#include <map>

#include "core/media_kind.h"
#include "l10n/current_texts.h"
#include "support/job_fixtures.h"

namespace tandrel {
namespace {

Job job(std::string id, JobKind kind, JobStatus status, std::optional<double> progress = {}) {
  return testing::sampleJob(std::move(id), kind, status, progress);
}

std::vector<std::string> idsOf(const std::vector<Job>& jobs) {
  std::vector<std::string> ids;
  for (const auto& j : jobs) ids.push_back(j.id);
  return ids;
}

// A duration of 0 stands for a source that has not been analysed yet; the first-steps cases rely
// on that.
MediaAsset source(std::string id, int64_t durationMs, bool hasAudio = true) {
  MediaAsset asset;
  asset.id = std::move(id);
  // The parameter was moved from one line above, so the title has to read asset.id.
  asset.title = "Talk " + asset.id;
  asset.durationMs = durationMs;
  asset.hasAudio = hasAudio;
  return asset;
}

// The result keeps the order of the input. Done and cancelled jobs drop out, nullopt lets every
// kind through, and a set narrows the kinds further: {download, analyze} leaves a1 and q1.
TEST(JobStripJobs, KeepsUnfinishedAndFailedJobsOfTheKindsUpToFive) {
  std::vector<Job> owner = {job("r1", JobKind::render, JobStatus::running),
                            job("d1", JobKind::download, JobStatus::done),
                            job("a1", JobKind::analyze, JobStatus::failed),
                            job("c1", JobKind::render, JobStatus::cancelled),
                            job("q1", JobKind::download, JobStatus::queued)};
  struct Case {
    std::optional<std::set<JobKind>> kinds;
    std::vector<std::string> expected;
  } cases[] = {
      {std::nullopt, {"r1", "a1", "q1"}},
      {std::set{JobKind::download, JobKind::analyze}, {"a1", "q1"}},
      {std::set{JobKind::transcribe}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(idsOf(jobStripJobs(owner, c.kinds)), c.expected);

  std::vector<Job> sevenFailed;
  for (int i = 0; i < 7; ++i) {
    sevenFailed.push_back(job("f" + std::to_string(i), JobKind::download, JobStatus::failed));
  }
  // Of seven eligible jobs the first five in list order stay, so f5 and f6 are cut.
  EXPECT_EQ(idsOf(jobStripJobs(sevenFailed, std::nullopt)),
            (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4"}));
}

TEST(FirstSteps, StepAndActionFollowTheSourcesTranscriptsAndJobs) {
  std::map<std::string, std::vector<Job>> jobs = {
      {"busy", {job("old", JobKind::transcribe, JobStatus::failed)}},
  };
  auto input = [&](std::vector<MediaAsset> sources, std::set<std::string> transcribed = {}) {
    FirstStepsInput in;
    in.sources = std::move(sources);
    in.transcribedAssetIds = std::move(transcribed);
    // Holds the jobs map by reference and not a copy, so the callback stays usable after this
    // lambda returns. The contains check keeps the lookup from inserting empty entries for unknown
    // ids.
    in.jobsOf = [&](const std::string& id) {
      return jobs.contains(id) ? jobs[id] : std::vector<Job>{};
    };
    return in;
  };
  using A = FirstSteps::Action;
  // One analysed source is enough to move on: in "untranscribed" the source of 5000 ms allows
  // transcribing although "a" still has 0, and the failed job of "busy" does not count as
  // transcribing. A transcript alone is not enough, as the last case shows.
  struct Case {
    const char* name;
    FirstStepsInput in;
    int step;
    A action;
    bool transcribeSkipped = false;
  } cases[] = {
      {"no source", input({}), 0, A::importVideo},
      {"not analysed yet", input({source("a", 0)}), 1, A::none},
      {"untranscribed", input({source("a", 0), source("busy", 5000)}), 1, A::transcribeNow},
      {"transcribed", input({source("a", 5000), source("b", 5000)}, {"b"}), 2, A::makeClips},
      // Nothing was transcribed: the transcribe step is passed, not done.
      {"only source silent", input({source("mute", 5000, false)}), 2, A::makeClips, true},
      {"silent and transcribed", input({source("mute", 5000, false), source("b", 5000)}, {"b"}), 2,
       A::makeClips},
      {"transcribed but not analysed", input({source("a", 0)}, {"a"}), 1, A::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto steps = firstStepsOf(c.in);
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->step, c.step);
    EXPECT_EQ(steps->action, c.action);
    EXPECT_EQ(steps->transcribeSkipped, c.transcribeSkipped);
  }
  // Source "a" comes first but has no transcript, so the first ready source is "b".
  auto ready = firstStepsOf(input({source("a", 5000), source("b", 5000)}, {"b"}));
  EXPECT_EQ(ready->firstReady->id, "b");

  // The running job goes ahead of the old failed one. Its fraction 0.426 is 42.6 percent, which is
  // expected rounded to 43.
  jobs["busy"].insert(jobs["busy"].begin(),
                      job("now", JobKind::transcribe, JobStatus::running, 0.426));
  auto running = firstStepsOf(input({source("a", 5000), source("busy", 5000)}));
  EXPECT_EQ(running->action, A::transcribing);
  EXPECT_EQ(running->percent, 43);

  // Both flags suppress the steps altogether: the result is empty and not some final step.
  auto withReel = input({source("a", 5000)});
  withReel.hasReel = true;
  EXPECT_FALSE(firstStepsOf(withReel));
  auto loading = input({});
  loading.loading = true;
  EXPECT_FALSE(firstStepsOf(loading));
}

// Only a title that starts as a link is replaced, and only if there is a local file. The name
// loses its folder and extension, and also a bracketed eight-character tail, while the
// five-character one stays. If nothing is left after that, the link itself is shown.
TEST(MediaAssetDisplayTitle, LinkTitlesUseTheDownloadedFileName) {
  struct Case {
    std::string title, localPath, expected;
  } cases[] = {
      {"Interview", "/w/x.mp4", "Interview"},
      {"https://example.com/v?id=1", "/w/Big talk.mp4", "Big talk"},
      {"http://example.com/v", "", "http://example.com/v"},
      {"Watch https://x", "/w/y.mp4", "Watch https://x"},
      {"https://example.com/v", "/w/My video [a1B2c3_-].mp4", "My video"},
      {"https://example.com/v", "/w/Short [a1B2c].mp4", "Short [a1B2c]"},
      {"https://example.com/v", "/w/[a1B2c3_-].mp4", "https://example.com/v"},
  };
  for (const auto& c : cases) {
    MediaAsset asset;
    asset.title = c.title;
    asset.localPath = c.localPath;
    EXPECT_EQ(displayTitle(asset), c.expected) << c.title;
  }
}

}  // namespace
}  // namespace tandrel
