// Face ellipses for skin beautify: following three faces through a 60-minute
// span at 3 samples a second with their keys thinned, and the ellipses of a
// reel of 30 beautified one-minute segments from a warm cache (the
// provider's work on its worker).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bench_files.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "fx/face_analysis_service.h"
#include "fx/face_reframe_service.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Three people drifting over [start, end], the third now and then gone.
FaceTrackData threeFaces(int64_t start, int64_t end) {
  FaceTrackData data;
  data.width = 1920;
  data.height = 1080;
  data.startMs = start;
  data.endMs = end;
  data.fps = 3;
  std::vector<FaceTrackSample> samples;
  int i = 0;
  // Steps of 333 ms give about three samples a second, and the end is included: a span of 60000 ms
  // gives 181 samples, from 0 to 59940. The count i restarts with each call, so every segment's
  // faces move alike.
  for (int64_t t = start; t <= end; t += 333, ++i) {
    std::vector<FaceBox> faces;
    // A slow sway of at most 0.04 either way; a full swing takes about 483 samples, or 161
    // seconds.
    const double drift = 0.04 * std::sin(i * 0.013);
    faces.push_back({0.1 + drift, 0.25, 0.09, 0.16, 0.9});
    faces.push_back({0.45 - drift, 0.3, 0.08, 0.15, 0.85});
    // The third face is missing for samples 0 to 12 of every 89, about 4.3 seconds, so its track
    // has to cope with gaps and the first samples hold two faces.
    if (i % 89 > 12) faces.push_back({0.75 + drift / 2, 0.2 + drift, 0.07, 0.13, 0.8});
    samples.push_back({t, std::move(faces)});
  }
  data.samples = std::move(samples);
  return data;
}

void BM_EllipsesOfSixtyMinutes(benchmark::State& state) {
  const FaceTrackData track = threeFaces(0, 3'600'000);
  size_t keys = 0;
  for (auto _ : state) {
    const FaceTrackSet set = FaceTrackSet::fromTrackData(track, 0, 3'600'000, 1920, 1080);
    // Reset in each iteration, so the counter shows the keys of one run over all its tracks, to
    // set against the sample count, and not a sum over iterations.
    keys = 0;
    for (const auto& t : set.tracks) keys += t.keys.size();
    benchmark::DoNotOptimize(set);
  }
  state.counters["samples"] = double(track.samples.size());
  state.counters["keptKeys"] = double(keys);
}
BENCHMARK(BM_EllipsesOfSixtyMinutes)->Unit(benchmark::kMillisecond);

void BM_ReelEllipsesFromAWarmCache(benchmark::State& state) {
  const fs::path dir = benchFolder("face_ellipses");
  // Rows and cache files of an earlier run are removed before the database is opened, so the fixed
  // ids p and a are inserted into a new one.
  fs::remove_all(dir);
  fs::create_directories(dir / "db");
  const auto db = AppDatabase::open(dir / "db/tandrel.sqlite");
  const auto projects = std::make_shared<ProjectRepository>(db);
  const auto queue = std::make_shared<JobQueue>();
  const fs::path root = dir / "project";
  fs::create_directories(root / "cache");
  // The project's root is the folder whose cache directory gets the face files below, and the
  // asset belongs to that project.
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
  ReelComposition composition;
  for (int i = 0; i < 30; ++i) {
    const int64_t start = int64_t(i) * 60'000;
    const std::string id = "s" + std::to_string(i);
    segments.push_back({.id = id, .assetId = "a", .startMs = start, .endMs = start + 60'000});
    // The name comes from the asset and the exact segment span, so it must be built from the same
    // start and end as the segment. The temporary stream closes at the end of the statement,
    // leaving the file complete before the service looks for it.
    std::ofstream(root / "cache" / faceCacheFileName("a", start, start + 60'000))
        << threeFaces(start, start + 60'000).toJson().dump();
    SegmentSettings settings;
    settings.beauty.smooth = 40;
    // withSegmentSettings returns the changed composition, so the result is assigned back;
    // otherwise each segment's smoothing would be lost.
    composition = composition.withSegmentSettings(id, settings);
  }
  Reel reel;
  reel.id = "r";
  reel.projectId = "p";
  reel = reel.withSegments(std::move(segments));
  const auto reframe =
      std::make_shared<FaceReframeService>(projects, FaceTrackerTool({}, ProcessRunner()), queue);
  const FaceAnalysisService service(projects, reframe, queue);
  for (auto _ : state) benchmark::DoNotOptimize(service.trackFacesForReel(reel, composition));
  // Both services share this queue, so it is disposed only after the last timed call.
  queue->dispose();
}
BENCHMARK(BM_ReelEllipsesFromAWarmCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
