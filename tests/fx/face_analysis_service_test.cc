// The face ellipses of a reel's beautified segments, the reel's beautify
// analysis job and the ellipse provider, over a real database and job queue
// and the fake face tracker (one face at x 0.25..0.35 in every sample of a
// 1920 × 1080 track).
#include "fx/face_analysis_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "fx/face_analysis_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/face_tracker_tool_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// A cached track of [start, end] with one face every second.
void writeFaceCache(const fs::path& cache, const std::string& asset, int64_t start, int64_t end) {
  FaceTrackData data;
  data.width = 1920;
  data.height = 1080;
  data.startMs = start;
  data.endMs = end;
  data.fps = 1;
  std::vector<FaceTrackSample> samples;
  for (int64_t t = start; t <= end; t += 1000) {
    samples.push_back({t, {FaceBox{0.6, 0.3, 0.1, 0.18, 0.9}}});
  }
  data.samples = std::move(samples);
  fs::create_directories(cache);
  std::ofstream(cache / faceCacheFileName(asset, start, end)) << data.toJson().dump();
}

class FaceAnalysisTest : public ::testing::Test {
 protected:
  FaceAnalysisTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    t.db->run([this](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.rootPath = root.string();
      s.insert(project);
      for (const auto& [id, w, h] : std::vector<std::tuple<std::string, int64_t, int64_t>>{
               {"wide", 1920, 1080}, {"tall", 1080, 1920}, {"other", 1920, 1080}}) {
        MediaAsset asset = testing::sampleAsset(id, "p1");
        asset.localPath = (t.dir / (id + ".mp4")).string();
        asset.width = w;
        asset.height = h;
        s.insert(asset);
      }
    });
  }
  ~FaceAnalysisTest() override {
    queue->dispose();
    setCurrentTexts(previous_);
  }

  int runs() const {
    std::ifstream in(runLog);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  static Reel reelWith(std::vector<ReelSegment> segments) {
    Reel reel;
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Trip";
    return reel.withSegments(std::move(segments));
  }
  static ReelSegment segment(const std::string& id, const std::string& asset, int64_t start,
                             int64_t end) {
    return {.id = id, .assetId = asset, .startMs = start, .endMs = end};
  }
  // Smooth skin at 40 on each of the segments.
  static ReelComposition beautify(const std::vector<std::string>& ids) {
    ReelComposition composition;
    for (const std::string& id : ids) {
      SegmentSettings settings;
      settings.beauty.smooth = 40;
      composition = composition.withSegmentSettings(id, settings);
    }
    return composition;
  }

  // Waits for the job to end and answers its final state.
  Job finished(const EnqueuedJob& job) {
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return job.finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        20000));
    for (const Job& j : queue->jobsOf("r1")) {
      if (j.id == job.id) return j;
    }
    return {};
  }

  AppLocalizations previous_;
  testing::TestDatabase t;
  fs::path root = t.dir / "project";
  fs::path cache = root / "cache";
  fs::path runLog = t.dir / "runs.jsonl";
  testing::ScopedEnv logEnv{"TANDREL_FAKE_FACETRACK_LOG", runLog.string()};
  std::shared_ptr<ProjectRepository> projects = std::make_shared<ProjectRepository>(t.db);
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  FaceTrackerTool tool{
      testing::locatorWith({{Tool::facetrack, testing::fixturePath("bin/facetrack").string()}}),
      ProcessRunner()};
  std::shared_ptr<FaceReframeService> reframe =
      std::make_shared<FaceReframeService>(projects, tool, queue);
  std::shared_ptr<FaceAnalysisJobs> ids = std::make_shared<FaceAnalysisJobs>();
  FaceAnalysisService service{projects, reframe, queue, ids};
};

TEST_F(FaceAnalysisTest, TracksEveryBeautifiedSegment) {
  // The tall source fits a 9:16 reel and is tracked all the same; the plain
  // segment and the one whose source is gone have no entry.
  const Reel reel = reelWith({segment("s0", "tall", 0, 2000), segment("s1", "wide", 0, 2000),
                              segment("s2", "gone", 0, 2000)});
  const ReelComposition composition = beautify({"s0", "s2"});
  EXPECT_TRUE(service.trackFacesForReel(reel, composition).empty());
  EXPECT_EQ(runs(), 0) << "run false never tracks";

  std::vector<std::string> statuses;
  const FaceTracks tracked = service.trackFacesForReel(
      reel, composition,
      [&](double, const std::string& status) {
        if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
      },
      true);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(statuses, std::vector<std::string>{"Face analysis 1/2…"});
  ASSERT_EQ(tracked.size(), 1U);
  const FaceTrackSet& set = tracked.at("s0");
  ASSERT_EQ(set.tracks.size(), 1U);
  EXPECT_NEAR(set.tracks[0].keys.front().ellipse.cx, 0.3, 1e-9);
  // Recorded 1080 × 1920 against the track's 1920 × 1080: turned back.
  EXPECT_EQ(set.frameWidth, 1920);
  EXPECT_EQ(set.frameHeight, 1080);

  // From the cache now, and nothing for a reel whose project is gone.
  EXPECT_EQ(service.trackFacesForReel(reel, composition), tracked);
  Reel orphan = reel;
  orphan.projectId = "gone";
  EXPECT_TRUE(service.trackFacesForReel(orphan, composition, {}, true).empty());
  EXPECT_EQ(runs(), 1);
}

TEST_F(FaceAnalysisTest, TheAnalysisJob) {
  const Reel reel = reelWith({segment("s0", "wide", 0, 1000), segment("s1", "other", 0, 1000)});
  const ReelComposition composition = beautify({"s0", "s1"});
  FaceAnalysisService withoutQueue(projects, reframe, nullptr, ids);
  EXPECT_FALSE(withoutQueue.enqueueAnalysis(reel, composition));
  EXPECT_TRUE(queue->jobsOf("r1").empty());

  // The second segment's tracker fails: the job fails with its text and the
  // first segment's track stays in the cache.
  testing::ScopedEnv fail("TANDREL_FAKE_FACETRACK",
                          R"({"failVideos": [")" + (t.dir / "other.mp4").string() + R"("]})");
  const auto job = service.enqueueAnalysis(reel, composition);
  ASSERT_TRUE(job);
  EXPECT_EQ(ids->idsOf("r1"), std::vector<std::string>{job->id});
  const Job ended = finished(*job);
  EXPECT_EQ(ended.kind, JobKind::analyze);
  EXPECT_EQ(ended.title, "Face analysis: Trip");
  EXPECT_EQ(ended.status, JobStatus::failed);
  EXPECT_EQ(ended.error, "Face analysis failed: video file not found");
  EXPECT_TRUE(fs::exists(cache / faceCacheFileName("wide", 0, 1000)));
  EXPECT_FALSE(fs::exists(cache / faceCacheFileName("other", 0, 1000)));
  EXPECT_EQ(runs(), 2);
}

TEST_F(FaceAnalysisTest, CancelEndsTheTracker) {
  testing::ScopedEnv hang("TANDREL_FAKE_FACETRACK", R"({"hang": true})");
  const Reel reel = reelWith({segment("s0", "wide", 0, 1000)});
  const auto job = service.enqueueAnalysis(reel, beautify({"s0"}));
  ASSERT_TRUE(job);
  ASSERT_TRUE(runMainLoopUntil([&] { return runs() == 1; }, 20000));
  queue->cancel(job->id);
  EXPECT_EQ(finished(*job).status, JobStatus::cancelled);
  EXPECT_FALSE(fs::exists(cache / faceCacheFileName("wide", 0, 1000)));
}

TEST_F(FaceAnalysisTest, ShownJobIsFoundByIdBeforeTitle) {
  const auto job = [](std::string id, JobKind kind, JobStatus status, std::string title) {
    Job j;
    j.id = std::move(id);
    j.kind = kind;
    j.status = status;
    j.title = std::move(title);
    return j;
  };
  struct Case {
    const char* name;
    std::vector<Job> jobs;
    std::vector<std::string> known;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"a known job under another title",
       {job("a", JobKind::analyze, JobStatus::running, "Analyse: Trip")},
       {"a"},
       "a"},
      {"a known job before a titled one",
       {job("t", JobKind::analyze, JobStatus::queued, "Face analysis: Trip"),
        job("a", JobKind::analyze, JobStatus::queued, "x")},
       {"a"},
       "a"},
      {"the title as fallback",
       {job("t", JobKind::analyze, JobStatus::running, "Face analysis: Trip")},
       {},
       "t"},
      {"finished and other kinds are not shown",
       {job("a", JobKind::analyze, JobStatus::done, "Face analysis: Trip"),
        job("r", JobKind::render, JobStatus::running, "Face analysis: Trip")},
       {"a", "r"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shown = shownFaceAnalysisJob(c.jobs, c.known, "Face analysis: Trip");
    EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, c.shown);
  }
}

TEST_F(FaceAnalysisTest, ProviderFollowsSpansAndFinishedJobs) {
  Container container({projectRepositoryProvider.overrideWithValue(projects),
                       faceTrackerToolProvider.overrideWithValue(tool)});
  const auto waitFor = [&](const Reel& reel, const ReelComposition& composition,
                           const std::function<bool(const FaceTracks&)>& done) {
    const auto& provider = reelFaceTracksProvider(FaceTrackRequest(reel, composition));
    const Subscription keep = container.listen(provider, [] {});
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          const AsyncValue<FaceTracks> now = container.read(provider);
          return now.valueOrNull() && !now.isRefreshing() && done(*now.valueOrNull());
        },
        30000));
    const AsyncValue<FaceTracks> value = container.read(provider);
    return value.valueOrNull() ? *value.valueOrNull() : FaceTracks{};
  };
  writeFaceCache(cache, "wide", 0, 4000);
  Reel reel = reelWith({segment("s0", "wide", 0, 4000), segment("s1", "other", 0, 2000)});
  const ReelComposition composition = beautify({"s0", "s1"});
  const auto has = [](const std::vector<std::string>& ids) {
    return [ids](const FaceTracks& tracks) {
      return std::all_of(ids.begin(), ids.end(),
                         [&](const std::string& id) { return tracks.contains(id); });
    };
  };
  EXPECT_EQ(waitFor(reel, composition, has({"s0"})).size(), 1U);

  // Trimmed: a new key, answered from the covering file.
  reel = reelWith({segment("s0", "wide", 1000, 3000), segment("s1", "other", 0, 2000)});
  const FaceTracks trimmed = waitFor(reel, composition, has({"s0"}));
  EXPECT_EQ(trimmed.at("s0").tracks[0].keys.back().t, 2000);

  // A finished analyze job of the reel that stored s1's track.
  const auto& provider = reelFaceTracksProvider(FaceTrackRequest(reel, composition));
  const Subscription keep = container.listen(provider, [] {});
  container.read(jobQueueProvider)
      ->enqueue([this](JobProgress&) { writeFaceCache(cache, "other", 0, 2000); }, "r1",
                JobKind::analyze, "stored");
  EXPECT_EQ(waitFor(reel, composition, has({"s0", "s1"})).size(), 2U);
  EXPECT_EQ(runs(), 0);
}

}  // namespace
}  // namespace tandrel
