/*
 * Times two operations on a synthetic 200-segment reel: the platform check, on a reel held only in
 * memory, and duplication through a repository over a database file on disk. Both take their
 * segments from one builder, so the asset ids a0 to a3 must agree between the builder, the
 * durations map and the inserted assets. Set-up, including the first save, is done before the
 * timed loop starts.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "core/db/app_database.h"
#include "core/db/companion.h"
#include "core/db/db_session.h"
#include "core/reel_repository.h"
#include "core/uuid.h"
#include "timeline/reel_check.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"

namespace tandrel {
namespace {

// 200 segments over four sources, with some overlaps within a source.
Reel longReel() {
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 200; ++i) {
    segments.push_back(ReelSegment{.id = "s" + std::to_string(i),
                                   .assetId = "a" + std::to_string(i % 4),
                                   .type = i == 0 ? SegmentType::hook : SegmentType::clip,
                                   .startMs = int64_t(i) * 700,
                                   .endMs = int64_t(i) * 700 + 1000});
  }
  return Reel{}.withSegments(std::move(segments));
}

void BM_CheckForPlatform200(benchmark::State& state) {
  const Reel reel = longReel();
  // An hour for each id longReel() hands out. Its last segment ends at 199 * 700 + 1000 = 140,300
  // ms, so every segment lies inside its source.
  const std::map<std::string, int64_t> durations{
      {"a0", 3'600'000}, {"a1", 3'600'000}, {"a2", 3'600'000}, {"a3", 3'600'000}};
  for (auto _ : state) benchmark::DoNotOptimize(checkForPlatform(reel, durations));
}
BENCHMARK(BM_CheckForPlatform200)->Unit(benchmark::kMicrosecond);

// Duplicating a 200-segment reel whose composition holds an entry per segment
// in each of its segment-keyed maps.
void BM_DuplicateReel200(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("bench-reels-" + newUuidV4());
  std::filesystem::create_directories(dir);
  {
    // The inner block ends the lives of db and repo before remove_all deletes the folder they work
    // in.
    auto db = AppDatabase::open(dir / "tandrel.sqlite");
    ReelRepository repo(db);
    db->run([](DbSession& s) {
      const DateTime now = DateTime::now();
      s.insert(Project{"p", "Bench", "/tmp/p", "local", now, now});
      for (int a = 0; a < 4; ++a) {
        MediaAsset asset;
        asset.id = "a" + std::to_string(a);
        asset.projectId = "p";
        asset.sourceType = "local";
        asset.sourceRef = asset.localPath = asset.title = "/tmp/" + asset.id + ".mp4";
        asset.createdAt = now;
        s.insert(asset);
      }
    });
    const Reel segmentsOnly = longReel();
    // createReel supplies the stored reel and its id; the segments are then set on this copy and
    // reach the database with the save below.
    Reel reel = createReel(repo, "p", "Long").get();
    reel.segments = segmentsOnly.segments;
    std::map<std::string, SegmentSettings> settings;
    std::map<std::string, int64_t> gaps;
    for (const ReelSegment& s : reel.segments) {
      SegmentSettings slow;
      slow.speed = 1.5;
      settings.emplace(s.id, slow);
      gaps.emplace(s.id, 100);
    }
    ReelComposition composition;
    composition.settingsBySegment = SharedMap<std::string, SegmentSettings>(std::move(settings));
    composition.gaps = SharedMap<std::string, int64_t>(std::move(gaps));
    // get() waits for the save, so the loop never starts on a half-stored reel.
    repo.saveReel(reelToSave(reel), encode(composition)).get();
    for (auto _ : state) benchmark::DoNotOptimize(duplicateReel(repo, reel.id));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DuplicateReel200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
