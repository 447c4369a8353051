#include <benchmark/benchmark.h>

#include <glib.h>

#include <filesystem>

#include "bench_project_rows.h"
#include "core/db/app_database.h"
#include "core/reel_repository.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

// A database file with one project of `reels` reels of `segments` segments.
struct ReelDatabase {
  std::filesystem::path dir;
  std::shared_ptr<AppDatabase> db;
  ReelRepository repo{nullptr};

  ReelDatabase(int reels, int segments) {
    dir = std::filesystem::temp_directory_path() / ("bench-db-" + newUuidV4());
    std::filesystem::create_directories(dir);
    db = AppDatabase::open(dir / "tandrel.sqlite");
    repo = ReelRepository(db);
    db->run([&](DbSession& s) {
      s.transaction([&] {
        const DateTime now = DateTime::now();
        insertBenchProjectWithSource(s, now);
        for (int r = 0; r < reels; ++r) {
          const std::string id = "r" + std::to_string(r);
          s.insert(reelsInsert(id, "p", "Reel " + id, "portrait9x16", "center", now, now));
          for (int i = 0; i < segments; ++i) {
            s.insert(ReelSegmentRow{id + "-" + std::to_string(i), id, "a", i ? "clip" : "hook", i,
                                    int64_t(i) * 1000, int64_t(i) * 1000 + 800, "", 0.5, 0.5});
          }
        }
      });
    });
  }
  ~ReelDatabase() {
    db.reset();
    std::filesystem::remove_all(dir);
  }
};

ReelToSave reelWith(const std::string& id, int segments) {
  ReelToSave reel{.id = id, .title = "Saved", .reframe = "center", .segments = {}};
  for (int i = 0; i < segments; ++i) {
    reel.segments.push_back({.id = newUuidV4(),
                             .assetId = "a",
                             .type = i ? "clip" : "hook",
                             .startMs = int64_t(i) * 1000,
                             .endMs = int64_t(i) * 1000 + 900,
                             .label = "",
                             .cropX = 0.5,
                             .cropY = 0.5});
  }
  return reel;
}

// Blocks on the main context until pred holds; no polling delay.
template <class Pred>
void pumpUntil(Pred pred) {
  while (!pred()) g_main_context_iteration(nullptr, TRUE);
}

// The reels r0..r199 with `segments` new segments each, made before timing.
std::vector<ReelToSave> savesOf(int segments) {
  std::vector<ReelToSave> out;
  for (int r = 0; r < 200; ++r) out.push_back(reelWith("r" + std::to_string(r), segments));
  return out;
}

// One save of a 20-segment reel and the re-run summary list of its project
// (200 reels of 20 segments) arriving on the main loop.
void BM_ReelSummariesAfterSave(benchmark::State& state) {
  ReelDatabase data(200, 20);
  size_t emissions = 0;
  auto stream = data.repo.watchReelSummaries("p");
  auto sub = stream->listen([&](const Result<std::vector<ReelSummary>>& r) {
    benchmark::DoNotOptimize(r.value().size());
    ++emissions;
  });
  pumpUntil([&] { return emissions == 1; });
  const auto saves = savesOf(20);
  size_t n = 0;
  for (auto _ : state) {
    const size_t before = emissions;
    data.repo.saveReel(saves[n++ % saves.size()]).get();
    pumpUntil([&] { return emissions > before; });
  }
}
BENCHMARK(BM_ReelSummariesAfterSave)->Unit(benchmark::kMillisecond);

// The summary query alone, as the worker re-runs it.
void BM_ReelSummariesQuery(benchmark::State& state) {
  ReelDatabase data(200, 20);
  size_t emissions = 0;
  auto stream = data.repo.watchReelSummaries("p");
  auto sub = stream->listen([&](const Result<std::vector<ReelSummary>>&) { ++emissions; });
  for (auto _ : state) {
    const size_t before = emissions;
    data.db->notifyTableUpdates({{"reels", ChangeKind::update}});
    pumpUntil([&] { return emissions > before; });
  }
}
BENCHMARK(BM_ReelSummariesQuery)->Unit(benchmark::kMillisecond);

// Saving one reel with 50 segments in one transaction.
void BM_SaveReel50Segments(benchmark::State& state) {
  ReelDatabase data(200, 20);
  const auto saves = savesOf(50);
  size_t n = 0;
  for (auto _ : state) data.repo.saveReel(saves[n++ % saves.size()]).get();
}
BENCHMARK(BM_SaveReel50Segments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
