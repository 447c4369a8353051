// The face-following planners and the face-track cache: both planners over a
// 60-minute span at 3 samples a second with two faces, the crop paths of a
// reel of 30 one-minute segments from a warm cache, and a cache lookup among
// 1,000 unrelated files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bench_files.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "fx/face_reframe_service.h"
#include "fx/reframe_planner.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Two people drifting, one of them sometimes gone, over [start, end].
FaceTrackData twoFaces(int64_t start, int64_t end) {
  FaceTrackData data;
  data.width = 1920;
  data.height = 1080;
  data.startMs = start;
  data.endMs = end;
  data.fps = 3;
  std::vector<FaceTrackSample> samples;
  int i = 0;
  // 333 ms stands in for a third of a second, and the end is included: an hour gives 10,811
  // samples, a one-minute segment 181.
  for (int64_t t = start; t <= end; t += 333, ++i) {
    std::vector<FaceBox> faces;
    // One full swing takes about 628 samples, some 209 s. The first face moves between 0.15 and
    // 0.25 while the second moves the opposite way, between 0.60 and 0.70.
    const double drift = 0.05 * std::sin(i * 0.01);
    faces.push_back({0.2 + drift, 0.25, 0.09, 0.16, 0.9});
    // The second face is missing for the first 11 of every 97 samples, about 3.7 s at a time, and
    // is 0.10 instead of 0.08 wide on every seventh sample, so the planners meet both gaps and
    // jitter.
    if (i % 97 > 10) faces.push_back({0.65 - drift, 0.3, 0.08 + 0.02 * (i % 7 == 0), 0.15, 0.85});
    samples.push_back({t, std::move(faces)});
  }
  data.samples = std::move(samples);
  return data;
}

void BM_PlanSixtyMinutes(benchmark::State& state) {
  const FaceTrackData track = twoFaces(0, 3'600'000);
  const AutoReframeParams params;
  for (auto _ : state) {
    benchmark::DoNotOptimize(planAutoReframe(params, 0, 3'600'000, track, 9.0 / 16.0));
    // 1080 / 960 = 1.125 is the shape of one of two panels stacked in a 1080x1920 picture; the
    // call above plans for the whole 9:16 frame.
    benchmark::DoNotOptimize(planSplitScreen(params, 0, 3'600'000, 1080.0 / 960.0, track));
  }
  state.counters["samples"] = double(track.samples.size());
}
BENCHMARK(BM_PlanSixtyMinutes)->Unit(benchmark::kMillisecond);

// A project whose cache holds the tracks of 30 one-minute segments.
struct WarmProject {
  fs::path dir = benchFolder("reframe_plan");
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  Reel reel;

  WarmProject() {
    // The database starts empty each time, because the fixed ids "p" and "a" would otherwise meet
    // the rows of an earlier construction. The cache folder is kept, and its files are overwritten
    // below.
    fs::remove_all(dir / "db");
    fs::create_directories(dir / "db");
    db = AppDatabase::open(dir / "db/tandrel.sqlite");
    projects = std::make_shared<ProjectRepository>(db);
    const fs::path root = dir / "project";
    fs::create_directories(root / "cache");
    db->run([&](DbSession& s) {
      const DateTime now = DateTime::now();
      s.insert(Project{"p", "Bench", root.string(), "local", now, now});
      MediaAsset asset;
      asset.id = "a";
      asset.projectId = "p";
      asset.sourceType = "local";
      asset.sourceRef = asset.localPath = asset.title = "/tmp/a.mp4";
      asset.width = 1920;
      asset.height = 1080;
      asset.createdAt = now;
      s.insert(asset);
    });
    std::vector<ReelSegment> segments;
    for (int i = 0; i < 30; ++i) {
      const int64_t start = int64_t(i) * 60'000;
      segments.push_back({.id = "s" + std::to_string(i),
                          .assetId = "a",
                          .startMs = start,
                          .endMs = start + 60'000});
      // The name is built from the same asset and range as the segment: s2 gets the file for
      // 120,000 to 180,000 ms. The files go under the root stored in the project row. The
      // temporary stream closes at the end of the statement, so each file is complete before the
      // next is begun.
      std::ofstream(root / "cache" / faceCacheFileName("a", start, start + 60'000))
          << twoFaces(start, start + 60'000).toJson().dump();
    }
    reel.id = "r";
    reel.projectId = "p";
    reel.reframe = ReframeMode::autoFaceMulti;
    reel = reel.withSegments(std::move(segments));
  }
  ~WarmProject() { queue->dispose(); }
};

// Each provider's work: the crop paths (arg 0) or the split layouts (1).
void BM_ReelPlanFromAWarmCache(benchmark::State& state) {
  // Declared before the service, so it is destroyed after it, and the queue is disposed only once
  // the service is gone.
  WarmProject project;
  const FaceReframeService service(project.projects, FaceTrackerTool({}, ProcessRunner()),
                                   project.queue);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(service.autoReframeKeyframes(project.reel));
    } else {
      benchmark::DoNotOptimize(service.splitScreenLayouts(project.reel));
    }
  }
}
BENCHMARK(BM_ReelPlanFromAWarmCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CacheLookupAmongUnrelatedFiles(benchmark::State& state) {
  const fs::path cache = benchFolder("reframe_plan") / "lookup";
  fs::remove_all(cache);
  fs::create_directories(cache);
  for (int i = 0; i < 1000; ++i) {
    // These names differ from the wanted one only in the part before "_face", so the range alone
    // cannot single out the right file.
    std::ofstream(cache / ("other" + std::to_string(i) + "_face_v1_0_60000.json")) << "{}";
  }
  std::ofstream(cache / "a_face_v1_0_60000.json") << twoFaces(0, 60'000).toJson().dump();
  // The folder is passed straight to readCachedTrack, so the service is built with neither a
  // project repository nor a queue.
  const FaceReframeService service(nullptr, FaceTrackerTool({}, ProcessRunner()), nullptr);
  for (auto _ : state) {
    // The span asked for lies inside the cached 0 to 60,000 ms and no file is named after it, so
    // an exact file name cannot answer the lookup.
    benchmark::DoNotOptimize(service.readCachedTrack(cache, "a", 10'000, 20'000));
  }
}
BENCHMARK(BM_CacheLookupAmongUnrelatedFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
