// What one save of the editor costs the main loop on a long reel (200
// segments, 300 overlays, 2,000 caption lines) written to a database file:
// the call itself (the composition is encoded on the database's worker), the whole save
// until its answer, and, as the anchor in the same run, what encoding on
// the main loop cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_project_rows.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/uuid.h"
#include "long_reel.h"
#include "timeline/editor_snapshot.h"
#include "timeline/reel_records.h"
#include "timeline/repository_reel_store.h"

namespace tandrel {
namespace {

// A database file holding the reel's project, its source and its row, and
// the reel's snapshot.
struct SavedReel {
  std::filesystem::path dir;
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<RepositoryReelStore> store;
  SnapshotPtr snapshot;

  SavedReel() {
    dir = std::filesystem::temp_directory_path() / ("bench-editor-" + newUuidV4());
    std::filesystem::create_directories(dir);
    db = AppDatabase::open(dir / "tandrel.sqlite");
    db->run([](DbSession& s) {
      const DateTime now = DateTime::now();
      insertBenchProjectWithSource(s, now);
      s.insert(reelsInsert("r", "p", "Reel", "portrait9x16", "center", now, now));
    });
    store = std::make_shared<RepositoryReelStore>(std::make_shared<ReelRepository>(db));
    Reel reel;
    reel.id = "r";
    reel.projectId = "p";
    reel.title = "Reel";
    std::vector<ReelSegment> segments;
    for (int i = 0; i < 200; ++i) {
      segments.push_back(ReelSegment{.id = "segment-" + std::to_string(i),
                                     .assetId = "a",
                                     .startMs = int64_t(i) * 1000,
                                     .endMs = int64_t(i) * 1000 + 900});
    }
    reel = reel.withSegments(std::move(segments));
    snapshot = std::make_shared<const EditorSnapshot>(EditorSnapshot{reel, longReel()});
  }
  ~SavedReel() {
    store.reset();
    db.reset();
    std::filesystem::remove_all(dir);
  }

  // Runs the main loop until the save answered; false on a failed save.
  static bool waitForAnswer(const std::shared_ptr<std::optional<Result<void>>>& answer) {
    if (!runMainLoopUntil([&] { return answer->has_value(); }, 20000)) return false;
    return (*answer)->ok();
  }
};

// The main loop's share of one save: the call, timed alone (a fixed
// number of saves: the manual time is so short that the library would ask
// for thousands).
void BM_SaveOnMainLoop(benchmark::State& state) {
  SavedReel reel;
  for (auto _ : state) {
    auto answer = std::make_shared<std::optional<Result<void>>>();
    const auto start = std::chrono::steady_clock::now();
    saveSnapshot(*reel.store, reel.snapshot, [answer](Result<void> r) { answer->emplace(r); });
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (!SavedReel::waitForAnswer(answer)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveOnMainLoop)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// One save from the call to its answer on the main loop.
void BM_SaveUntilAnswered(benchmark::State& state) {
  SavedReel reel;
  for (auto _ : state) {
    auto answer = std::make_shared<std::optional<Result<void>>>();
    saveSnapshot(*reel.store, reel.snapshot, [answer](Result<void> r) { answer->emplace(r); });
    if (!SavedReel::waitForAnswer(answer)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveUntilAnswered)->Iterations(40)->Unit(benchmark::kMillisecond);

// Anchor: the rows and text a save writes, made on the calling thread.
void BM_EncodeOnCallingThread(benchmark::State& state) {
  SavedReel reel;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reelToSave(reel.snapshot->reel));
    benchmark::DoNotOptimize(encode(reel.snapshot->composition));
  }
}
BENCHMARK(BM_EncodeOnCallingThread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
