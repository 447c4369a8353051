/*
 * Times the stages that take a project out of one SQLite database, through a document and its JSON
 * text, and into a second database. All the benchmarks share one generated project, which the
 * first of them to run builds before its timed loop. Builds read the source database and applies
 * write to the target, so the source stays the same for every benchmark. The stages are timed
 * singly and then chained in a round trip that splits its time by step.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/db/app_database.h"
#include "core/project_document.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// A transcript JSON text of about `bytes` bytes.
std::string transcriptText(size_t bytes) {
  // The size is checked before each segment is added, so the text passes `bytes` by at most one
  // segment and the closing brackets; with 0 it is still valid JSON with an empty list. The raw
  // strings keep their backslashes, so each segment carries escaped quotes for a JSON parser to
  // undo.
  std::string text = R"({"language":"id","segments":[)";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += R"({"start":)" + std::to_string(i * 1000) + R"(,"end":)" +
            std::to_string(i * 1000 + 900) +
            R"(,"text":"kata-kata yang diucapkan di sini \"dikutip\" nomor )" + std::to_string(i) +
            R"("})";
  }
  return text + "]}";
}

// A project of 200 sources (copies in its folder) with 20 KB transcripts and
// 100 reels of 20 segments with 31 KB compositions: a 9.1 MB document.
struct BenchProject {
  // Must stay declared before `root`, whose initializer reads it. The fresh UUID keeps runs at the
  // same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / ("bench-project-document-" + newUuidV4());
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<AppDatabase> target;
  std::string root = (dir / "Trip").string();

  BenchProject() {
    fs::create_directories(dir);
    db = AppDatabase::open(dir / "source.sqlite");
    target = AppDatabase::open(dir / "target.sqlite");
    const auto transcript = transcriptText(size_t{20} * 1024);
    const auto composition = transcriptText(size_t{31} * 1024);
    db->run([&](DbSession& s) {
      // One transaction spans all 2,501 rows (1 project, 200 assets, 200 transcripts, 100 reels,
      // 2,000 segments); without it SQLite would commit after each insert.
      s.transaction([&] {
        const DateTime now = DateTime::fromSeconds(1'700'000'000);
        s.insert(Project{"p", "Trip", root, "local", now, now});
        for (int a = 0; a < 200; ++a) {
          MediaAsset asset;
          asset.id = "asset-" + std::to_string(a);
          asset.projectId = "p";
          asset.sourceType = "local";
          asset.sourceRef = "/home/u/Videos/clip" + std::to_string(a) + ".mp4";
          asset.title = "clip " + std::to_string(a);
          asset.localPath = root + "/source/clip" + std::to_string(a) + ".mp4";
          asset.durationMs = 120'000;
          asset.width = 1920;
          asset.height = 1080;
          asset.fps = 29.97;
          asset.videoCodec = "h264";
          asset.audioCodec = "aac";
          asset.thumbnailPath = root + "/cache/" + asset.id + "_thumb.jpg";
          asset.createdAt = now;
          s.insert(asset);
          s.insert(TranscriptRow{asset.id, "whisper", "id", transcript, now});
        }
        for (int r = 0; r < 100; ++r) {
          ReelRow reel;
          reel.id = "reel-" + std::to_string(r);
          reel.projectId = "p";
          reel.title = "Reel " + std::to_string(r);
          reel.aspectRatio = "portrait9x16";
          reel.reframe = "center";
          reel.composition = composition;
          reel.createdAt = reel.updatedAt = now;
          s.insert(reel);
          for (int i = 0; i < 20; ++i) {
            // Reel 0 uses assets 0 to 19 and reel 99 uses 99 to 118, so neighbouring reels share
            // sources and assets from 119 up appear in no reel. The last segment ends at 19,800
            // ms, well inside the 120,000 ms sources.
            s.insert(ReelSegmentRow{reel.id + "-" + std::to_string(i), reel.id,
                                    "asset-" + std::to_string((r + i) % 200), i ? "clip" : "hook",
                                    i, int64_t(i) * 1000, int64_t(i) * 1000 + 800, "", 0.5, 0.5});
          }
        }
      });
    });
  }
  ~BenchProject() {
    // Members are destroyed only after this body, so the database handles are dropped by hand
    // before their folder is deleted.
    db.reset();
    target.reset();
    fs::remove_all(dir);
  }
};

BenchProject& benchProject() {
  // The library may call a benchmark function several times while it picks an iteration count; the
  // static keeps those calls from filling the databases again.
  static BenchProject project;
  return project;
}

void BM_BuildDocument(benchmark::State& state) {
  auto& p = benchProject();
  for (auto _ : state) benchmark::DoNotOptimize(buildProjectDocument(p.db, "p").get());
}
BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMillisecond);

void BM_DocumentToJsonText(benchmark::State& state) {
  auto& p = benchProject();
  const auto document = buildProjectDocument(p.db, "p").get();
  size_t bytes = 0;
  for (auto _ : state) {
    const auto text = document.toJsonText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_DocumentToJsonText)->Unit(benchmark::kMillisecond);

void BM_ParseDocument(benchmark::State& state) {
  auto& p = benchProject();
  const auto text = buildProjectDocument(p.db, "p").get().toJsonText();
  // The parsed document is a temporary, so freeing it is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(parseProjectDocument(text));
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

void BM_ApplyDocument(benchmark::State& state) {
  auto& p = benchProject();
  const auto document = buildProjectDocument(p.db, "p").get();
  // Nothing empties the target between iterations, so each apply after the first starts from what
  // the previous one left.
  for (auto _ : state) applyProjectDocument(document, p.target, p.root).get();
}
BENCHMARK(BM_ApplyDocument)->Unit(benchmark::kMillisecond);

// Backup and restore of the whole project: build, text, parse, apply, with
// the mean wall time of each step as counters (milliseconds).
void BM_DocumentRoundTrip(benchmark::State& state) {
  auto& p = benchProject();
  using Clock = std::chrono::steady_clock;
  std::array<double, 5> spent{};
  // One clock reading both ends a step and starts the next, so no time falls between laps.
  const auto lap = [](Clock::time_point& since) {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - since).count();
    since = now;
    return ms;
  };
  for (auto _ : state) {
    auto since = Clock::now();
    // Optionals let both documents be destroyed inside the last lap instead of at the end of the
    // scope, where no lap would count it.
    std::optional<ProjectDocument> built = buildProjectDocument(p.db, "p").get();
    spent[0] += lap(since);
    const auto text = built->toJsonText();
    spent[1] += lap(since);
    std::optional<ProjectDocument> parsed = parseProjectDocument(text);
    spent[2] += lap(since);
    applyProjectDocument(*parsed, p.target, p.root).get();
    spent[3] += lap(since);
    built.reset();
    parsed.reset();
    spent[4] += lap(since);
  }
  // The sums start at zero in each call, so they match this call's iterations: 300 ms over 10
  // iterations shows as 30.
  const auto n = static_cast<double>(state.iterations());
  state.counters["build"] = spent[0] / n;
  state.counters["text"] = spent[1] / n;
  state.counters["parse"] = spent[2] / n;
  state.counters["apply"] = spent[3] / n;
  state.counters["free"] = spent[4] / n;
}
BENCHMARK(BM_DocumentRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel
BENCHMARK_MAIN();
