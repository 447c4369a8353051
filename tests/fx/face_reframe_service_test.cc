// The face-track cache, the tracks and plans of reels, the plan providers and
// the automatic analysis, over a real database and job queue and the fake
// face tracker (one face at the left, x 0.25..0.35, in every sample).
#include "fx/face_reframe_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "db_test_support.h"
#include "fx/auto_face_analysis.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_tracker_tool_provider.h"
#include "fx/pan_keys.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/face_clips.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Every record of "FaceReframeService" while it lives.
class ServiceLog {
 public:
  ServiceLog() {
    id_ = addLogListener([this](const LogRecord& record) {
      if (record.loggerName != "FaceReframeService") return;
      const std::lock_guard lock(mutex_);
      lines_.push_back(record.message);
    });
  }
  ~ServiceLog() { removeLogListener(id_); }
  std::vector<std::string> lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  int id_ = 0;
};

// A track of [start, end] with a face every 5 s, named by its detector.
FaceTrackData document(int64_t start, int64_t end, const std::string& detector) {
  FaceTrackData data;
  data.width = 1920;
  data.height = 1080;
  data.startMs = start;
  data.endMs = end;
  data.fps = 3;
  data.detector = detector;
  std::vector<FaceTrackSample> samples;
  for (int64_t t = start; t <= end; t += 5000) {
    samples.push_back({t, {FaceBox{0.25, 0.2, 0.1, 0.18, 0.9}}});
  }
  data.samples = std::move(samples);
  return data;
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FaceReframeTest : public ::testing::Test {
 protected:
  FaceReframeTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    t.db->run([this](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.rootPath = root.string();
      s.insert(project);
      for (const auto& [id, w, h] : std::vector<std::tuple<std::string, int64_t, int64_t>>{
               {"wide", 1920, 1080}, {"tall", 1080, 1920}, {"unknown", 0, 0}}) {
        MediaAsset asset = testing::sampleAsset(id, "p1");
        asset.localPath = (t.dir / "clip.mp4").string();
        if (w > 0) {
          asset.width = w;
          asset.height = h;
        }
        s.insert(asset);
      }
    });
  }
  ~FaceReframeTest() override {
    queue->dispose();
    setCurrentTexts(previous_);
  }

  MediaAsset asset(const std::string& id) const { return projects->findAsset(id).get().value(); }

  // The tracker runs so far.
  int runs() const {
    std::ifstream in(runLog);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  static Reel reelOf(ReframeMode mode, std::vector<ReelSegment> segments) {
    Reel reel;
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Trip";
    reel.reframe = mode;
    return reel.withSegments(std::move(segments));
  }

  static ReelSegment segment(const std::string& id, const std::string& asset, int64_t start,
                             int64_t end, bool manual = false) {
    return {.id = id, .assetId = asset, .startMs = start, .endMs = end, .manualCrop = manual};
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
  FaceReframeService service{projects, tool, queue};
};

TEST_F(FaceReframeTest, CacheLookups) {
  ServiceLog log;
  const fs::path covering = cache / "a_face_v1_0_60000.json";
  writeText(covering, document(0, 60000, "cover").toJson().dump());
  // Names that do not cover, do not parse or belong to another asset.
  writeText(cache / "a_face_v1_0_99999999999999999999.json", "not json");
  writeText(cache / "a_face_v1_-5_90000.json", "not json");
  writeText(cache / "ab_face_v1_0_90000.json", "not json");
  writeText(cache / "a_face_v1_0_90000.json.tmp", "not json");
  fs::create_directories(cache / "a_face_v1_0_80000.json");

  MediaAsset a = asset("wide");
  a.id = "a";
  const FaceTrackData sliced = service.faceTrackFor(a, cache, 10000, 20000);
  EXPECT_EQ(sliced, document(0, 60000, "cover").slice(10000, 20000));
  EXPECT_EQ(sliced.samples.size(), 3U);
  EXPECT_EQ(runs(), 0);
  EXPECT_FALSE(service.readCachedTrack(cache, "a", 50000, 70000));
  EXPECT_EQ(filesIn(cache).size(), 6U) << "only readable candidates were opened";

  // An exact file is the only candidate.
  const fs::path exact = cache / "a_face_v1_10000_20000.json";
  writeText(exact, document(10000, 20000, "exact").toJson().dump());
  writeText(cache / "a_face_v1_5000_25000.json", "{broken");
  EXPECT_EQ(service.readCachedTrack(cache, "a", 10000, 20000)->detector, "exact");
  EXPECT_TRUE(fs::exists(cache / "a_face_v1_5000_25000.json"));

  // A corrupt exact file is deleted and gives none; the next call scans
  // the covering files.
  writeText(exact, "[1, 2");
  EXPECT_FALSE(service.readCachedTrack(cache, "a", 10000, 20000));
  EXPECT_FALSE(fs::exists(exact));
  EXPECT_EQ(service.readCachedTrack(cache, "a", 10000, 20000)->detector, "cover");
  const auto dropped = [&log](const fs::path& path) {
    const auto lines = log.lines();
    return std::find(lines.begin(), lines.end(),
                     "dropping unreadable face cache " + path.string()) != lines.end();
  };
  EXPECT_TRUE(dropped(exact));
  // Without the good file the broken candidate is read, dropped, and the
  // search ends with none.
  fs::remove(covering);
  EXPECT_FALSE(service.readCachedTrack(cache, "a", 10000, 20000));
  EXPECT_FALSE(fs::exists(cache / "a_face_v1_5000_25000.json"));
  EXPECT_TRUE(dropped(cache / "a_face_v1_5000_25000.json"));

  // A name that covers over content that does not: skipped and kept.
  writeText(cache / "a_face_v1_0_40000.json", document(15000, 40000, "late").toJson().dump());
  EXPECT_FALSE(service.readCachedTrack(cache, "a", 10000, 20000));
  EXPECT_TRUE(fs::exists(cache / "a_face_v1_0_40000.json"));
  EXPECT_EQ(runs(), 0);
}

TEST_F(FaceReframeTest, TrackingStoresOneWholeFile) {
  MediaAsset a = asset("wide");
  const FaceTrackData tracked = service.faceTrackFor(a, cache, 0, 2000);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(filesIn(cache), std::vector<std::string>{"wide_face_v1_0_2000.json"});
  EXPECT_EQ(service.readCachedTrack(cache, "wide", 0, 2000), tracked);
  // The proxy is used once its file exists.
  a.proxyPath = (t.dir / "proxy.mp4").string();
  service.faceTrackFor(a, cache, 0, 3000);
  writeText(*a.proxyPath, "");
  service.faceTrackFor(a, cache, 0, 4000);
  std::vector<std::string> videos;
  std::ifstream in(runLog);
  for (std::string line; std::getline(in, line);) {
    videos.push_back(nlohmann::json::parse(line)["argv"].back());
  }
  EXPECT_EQ(videos, (std::vector<std::string>{a.localPath, a.localPath, *a.proxyPath}));

  // Two calls at once: both may run, one whole file stays, no temporary.
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] { service.faceTrackFor(asset("wide"), cache, 5000, 9000); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(service.readCachedTrack(cache, "wide", 5000, 9000)->endMs, 9000);
  for (const auto& name : filesIn(cache)) EXPECT_TRUE(name.ends_with(".json")) << name;

  // A failing tracker stores nothing.
  testing::ScopedEnv fail("TANDREL_FAKE_FACETRACK",
                          R"({"exit": 3, "stderr": ["facetrack: cannot read video"]})");
  const fs::path other = t.dir / "other-cache";
  EXPECT_THROW(service.faceTrackFor(a, other, 0, 2000), ProcessFailure);
  EXPECT_TRUE(filesIn(other).empty());
}

TEST_F(FaceReframeTest, TracksOfAReel) {
  // 9:16: the tall source needs no track, the wide and the unsized ones do.
  const Reel reel = reelOf(ReframeMode::autoFace,
                           {segment("s0", "tall", 0, 1000), segment("s1", "wide", 0, 1000),
                            segment("s2", "unknown", 0, 1000), segment("s3", "wide", 0, 2000, true),
                            segment("s4", "wide", 500, 500), segment("s5", "gone", 0, 1000)});
  EXPECT_EQ(service.countSegmentsWithoutTracks(reel), 3);
  const ReelFaceTracks tracks = service.faceTracksForReel(reel, {}, true);
  EXPECT_EQ(runs(), 2);
  ASSERT_EQ(tracks.size(), 3U);
  EXPECT_EQ(tracks[0].segment.id, "s0");
  EXPECT_FALSE(tracks[0].track);
  EXPECT_EQ(tracks[1].segment.id, "s1");
  EXPECT_TRUE(tracks[1].track);
  EXPECT_EQ(tracks[2].segment.id, "s2");
  // The missing source stays missing; the manual crop is not counted.
  EXPECT_EQ(service.countSegmentsWithoutTracks(reel), 1);

  // Three candidates: each reports i/3 first, then its tracker's progress.
  const Reel three =
      reelOf(ReframeMode::autoFace, {segment("t0", "wide", 0, 1500), segment("t1", "wide", 0, 2500),
                                     segment("t2", "wide", 0, 3500)});
  std::vector<std::pair<double, std::string>> reports;
  EXPECT_EQ(
      service
          .faceTracksForReel(
              three, [&](double f, const std::string& status) { reports.emplace_back(f, status); },
              true)
          .size(),
      3U);
  const std::vector<std::pair<double, std::string>> firsts = {{0.0, "Face analysis 1/3…"},
                                                              {1.0 / 3, "Face analysis 2/3…"},
                                                              {2.0 / 3, "Face analysis 3/3…"}};
  std::vector<std::pair<double, std::string>> seen;
  for (const auto& report : reports) {
    if (seen.empty() || seen.back().second != report.second) seen.push_back(report);
    EXPECT_LE(report.first, 1.0);
  }
  ASSERT_EQ(seen.size(), 3U);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].second, firsts[i].second);
    EXPECT_NEAR(seen[i].first, firsts[i].first, 1e-12);
  }
}

TEST_F(FaceReframeTest, PlansOfReelsAndSegments) {
  EXPECT_THROW(service.analyzeReel(reelOf(ReframeMode::center, {})), ValidationFailure);
  try {
    service.analyzeReel(reelOf(ReframeMode::fitBlur, {}));
  } catch (const ValidationFailure& failure) {
    EXPECT_EQ(failure.message(), "The reel doesn't use auto crop");
  }

  // A span 5000..9000: stored keys from 5000, the reel's map from 0.
  const ReframeSettings planned = service.planSegmentReframe(
      1080, 1920, asset("wide"), std::nullopt, 5000, 9000, ReframeMode::autoFace, {}, false);
  ASSERT_FALSE(planned.keyframes.empty());
  EXPECT_EQ(planned.keyframes.front().time, 5000);
  EXPECT_LT(planned.keyframes.front().x, 0.5);
  EXPECT_EQ(runs(), 1);
  const Reel multi = reelOf(ReframeMode::autoFaceMulti, {segment("s0", "wide", 5000, 9000)});
  const AutoReframeKeys keys = service.autoReframeKeyframes(multi);
  ASSERT_TRUE(keys.contains("s0"));
  EXPECT_EQ(keys.at("s0").front().time, 0);
  EXPECT_EQ(keys.at("s0").front().x, planned.keyframes.front().x);
  // One person: no split.
  EXPECT_TRUE(service.splitScreenLayouts(multi).empty());

  // Other modes and sources that fit: one centred key, no run.
  for (const auto& [mode, source] : std::vector<std::pair<ReframeMode, std::string>>{
           {ReframeMode::center, "wide"}, {ReframeMode::autoFace, "tall"}}) {
    const ReframeSettings settings = service.planSegmentReframe(
        1080, 1920, asset(source), std::nullopt, 2000, 3000, mode, {}, false);
    EXPECT_EQ(settings.keyframes, (SharedList<CropKeyframe>{{2000, 0.5}}));
    EXPECT_FALSE(settings.split);
  }
  EXPECT_EQ(runs(), 1);
  MediaAsset orphan = asset("wide");
  orphan.projectId = "gone";
  try {
    service.planSegmentReframe(1080, 1920, orphan, std::nullopt, 0, 1000, ReframeMode::autoFace, {},
                               false);
    ADD_FAILURE() << "planned without a project";
  } catch (const ValidationFailure& failure) {
    EXPECT_EQ(failure.message(), "Project not found");
  }
}

// A container whose plan providers run over this fixture's repository and
// tracker, with the container's own job queue.
struct PlanContainer {
  Container container;
  PlanContainer(const std::shared_ptr<ProjectRepository>& projects, const FaceTrackerTool& tool)
      : container({projectRepositoryProvider.overrideWithValue(projects),
                   faceTrackerToolProvider.overrideWithValue(tool)}) {}

  template <class Map>
  Map waitFor(const ProviderFamily<ReelReframeRequest, FutureProvider<Map>>& family,
              const Reel& reel, const std::function<bool(const Map&)>& done = {}) {
    const auto& provider = family(ReelReframeRequest(reel));
    const Subscription keep = container.listen(provider, [] {});
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          const AsyncValue<Map> now = container.read(provider);
          if (!now.valueOrNull() || now.isRefreshing()) return false;
          return !done || done(*now.valueOrNull());
        },
        10000));
    const AsyncValue<Map> last = container.read(provider);
    const Map* value = last.valueOrNull();
    return value ? *value : Map{};
  }
};

TEST_F(FaceReframeTest, ProvidersFollowTheReelsFinishedJobs) {
  // Unreadable exact files, which a read would delete.
  writeText(cache / "wide_face_v1_0_1000.json", "{");
  PlanContainer plans(projects, tool);
  for (ReframeMode mode :
       {ReframeMode::center, ReframeMode::manual, ReframeMode::fitBlur, ReframeMode::fitBlack}) {
    const Reel reel = reelOf(mode, {segment("s0", "wide", 0, 1000)});
    EXPECT_TRUE(plans.waitFor(autoReframePlanProvider, reel).empty());
    EXPECT_TRUE(plans.waitFor(splitScreenLayoutsProvider, reel).empty());
  }
  EXPECT_TRUE(fs::exists(cache / "wide_face_v1_0_1000.json"));
  fs::remove(cache / "wide_face_v1_0_1000.json");

  // Untracked: centred (no entry) until the reel's analysis finishes.
  const Reel reel = reelOf(ReframeMode::autoFace, {segment("s0", "wide", 0, 3000)});
  EXPECT_TRUE(plans.waitFor(autoReframePlanProvider, reel).empty());
  const auto service = plans.container.read(faceReframeServiceProvider);
  const EnqueuedJob job = service->analyzeReel(reel);
  const auto jobs = plans.container.read(jobQueueProvider)->jobsOf("r1");
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].kind, JobKind::analyze);
  EXPECT_EQ(jobs[0].title, "Face analysis: Trip");
  const AutoReframeKeys keys = plans.waitFor<AutoReframeKeys>(
      autoReframePlanProvider, reel, [](const AutoReframeKeys& k) { return !k.empty(); });
  ASSERT_TRUE(keys.contains("s0"));
  EXPECT_LT(sampleCropKeyframes(keys.at("s0"), 1000), 0.5);
  EXPECT_EQ(runs(), 1);
}

TEST_F(FaceReframeTest, AutomaticAnalysis) {
  // All cached: no job.
  service.faceTrackFor(asset("wide"), cache, 0, 1000);
  std::optional<Reel> current = reelOf(ReframeMode::autoFace, {segment("s0", "wide", 0, 1000)});
  const auto shared = std::make_shared<FaceReframeService>(service);
  AutoFaceAnalysis analysis(shared, queue, [&] { return current; });
  const auto runAndWait = [&] {
    bool ended = false;
    analysis.run(current, [&](std::exception_ptr error) {
      EXPECT_FALSE(error);
      ended = true;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return ended; }, 15000));
  };
  runAndWait();
  EXPECT_TRUE(queue->jobsOf("r1").empty());

  // One segment missing: one job, which completes the reel.
  current = current->withSegments({segment("s0", "wide", 0, 1000), segment("s1", "wide", 0, 2000)});
  runAndWait();
  EXPECT_EQ(queue->jobsOf("r1").size(), 1U);
  EXPECT_FALSE(analysis.incomplete());
  EXPECT_FALSE(analysis.busy());

  // The tracker fails: the reel stays incomplete and is not analysed again.
  {
    testing::ScopedEnv fail("TANDREL_FAKE_FACETRACK", R"({"exit": 3})");
    current = current->withSegments({segment("s2", "wide", 0, 3000)});
    runAndWait();
    EXPECT_EQ(queue->jobsOf("r1").size(), 2U);
    EXPECT_TRUE(analysis.incomplete());
    runAndWait();
    EXPECT_EQ(queue->jobsOf("r1").size(), 2U);
  }
}

TEST_F(FaceReframeTest, AutomaticAnalysisRunsAgainForAReplacedReel) {
  std::optional<Reel> current = reelOf(ReframeMode::autoFace, {segment("s0", "wide", 0, 1000)});
  const auto shared = std::make_shared<FaceReframeService>(service);
  AutoFaceAnalysis analysis(shared, queue, [&] { return current; });
  const Reel first = *current;
  // Edited while the first analysis runs.
  current = current->withSegments({segment("s0", "wide", 0, 1000), segment("s1", "wide", 0, 2000)});
  bool ended = false;
  analysis.run(first, [&](std::exception_ptr error) {
    EXPECT_FALSE(error);
    ended = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return ended; }, 15000));
  EXPECT_EQ(queue->jobsOf("r1").size(), 2U);
  EXPECT_EQ(service.countSegmentsWithoutTracks(*current), 0);
}

// The real tracker on the crossing face clip: one analysis stores one cache
// file, and the plan follows the face to the right.
TEST_F(FaceReframeTest, RealTrackerFollowsACrossingFace) {
  const testing::FaceClip clip = testing::makeFaceClip("crossing", t.dir.path());
  t.db->run([&](DbSession& s) {
    MediaAsset asset = testing::sampleAsset("crossing", "p1");
    asset.localPath = clip.file.string();
    asset.width = clip.width;
    asset.height = clip.height;
    s.insert(asset);
  });
  const FaceTrackerTool real(
      testing::locatorWith({{Tool::facetrack, std::string(TANDREL_BUNDLE_DIR) + "/bin/facetrack"}}),
      ProcessRunner());
  PlanContainer plans(projects, real);
  const Reel reel = reelOf(ReframeMode::autoFace, {segment("s0", "crossing", 0, 4000)});
  const EnqueuedJob job = plans.container.read(faceReframeServiceProvider)->analyzeReel(reel);
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return job.finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      120000));
  EXPECT_EQ(plans.container.read(jobQueueProvider)->jobsOf("r1").at(0).status, JobStatus::done);
  EXPECT_EQ(filesIn(cache), std::vector<std::string>{"crossing_face_v1_0_4000.json"});
  const AutoReframeKeys keys = plans.waitFor<AutoReframeKeys>(
      autoReframePlanProvider, reel, [](const AutoReframeKeys& k) { return !k.empty(); });
  ASSERT_TRUE(keys.contains("s0"));
  const auto& path = keys.at("s0");
  EXPECT_LT(sampleCropKeyframes(path, 500), sampleCropKeyframes(path, 2000));
  EXPECT_LT(sampleCropKeyframes(path, 2000), sampleCropKeyframes(path, 3700));
}

}  // namespace
}  // namespace tandrel
