// The editor's imports and merges beyond their jobs, on a 100-segment reel
// over a real database and a real TimelineController:
// - BM_DroppedSourceToTimeline: a dropped file's row gets its duration (as
//   the analysis writes it) until the source is committed on the timeline:
//   the watched query re-run, the host's map update and one commit.
// - BM_MergeOwnWork: what a merge does besides its render and analysis
//   jobs: save the reel, compose the chosen run, place 2,000 words of
//   transcript on it, add and read back the source row, and commit the
//   compound segment (undone after each run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "editor/editor_import_host.h"
#include "editor/editor_imports.h"
#include "null_reel_store.h"
#include "timeline/caption_words.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/compound_clips.h"
#include "timeline/ops/library_items.h"
#include "timeline/segment_cuts.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"

namespace {

using namespace tandrel;
namespace fs = std::filesystem;

// Times what the editor itself does for a dropped file and for a merge, apart from the background
// jobs. Each benchmark builds its own fixture: a database with project "p1" and source "src", a
// container, a controller and a host through which the import code reaches them. Database answers
// and import callbacks arrive on the main loop, so the benchmarks wait by running it here until a
// condition holds. A wait of ten minutes aborts the process instead of hanging the run.
void pumpUntil(const std::function<bool()>& done) {
  if (!runMainLoopUntil(done, 600'000)) std::abort();
}

// The least a host can be: it keeps assets in a map, puts items on the real controller and
// discards transcripts and messages. It holds only references, so the container and the controller
// must outlive it.
class ImportBenchHost final : public EditorImportHost {
 public:
  ImportBenchHost(Container& container, TimelineController& controller)
      : container_(container), controller_(controller) {}
  bool hostShown() const override { return true; }
  // The host holds the only strong reference, so the weak pointer expires with it and a late
  // callback can tell that the host is gone.
  std::weak_ptr<bool> hostToken() const override { return token_; }
  Container& hostContainer() override { return container_; }
  const std::string& hostProjectId() const override { return projectId_; }
  TimelineController* hostController() const override { return &controller_; }
  // The fixture owns the controller through a unique_ptr, so there is no shared one to give;
  // callers get the plain pointer above.
  std::shared_ptr<TimelineController> hostSharedController() const override { return nullptr; }
  std::optional<MediaAsset> hostAsset(const std::string& assetId) const override {
    const auto found = assets_.find(assetId);
    if (found == assets_.end()) return std::nullopt;
    return found->second;
  }
  // A later row with the same id replaces the earlier one, which is how an asset gains its
  // duration here.
  void addHostAsset(const MediaAsset& asset) override { assets_[asset.id] = asset; }
  void addHostTranscript(const std::string&, std::shared_ptr<const Transcript>) override {}
  void insertHostItem(const LibraryDropItem& item, std::optional<int64_t> timeMs,
                      std::optional<std::string> trackId) override {
    // An item without a time goes to the start of the timeline.
    addLibraryItem(controller_, item, timeMs.value_or(0), newId, false, trackId);
  }
  void showHostMessage(const std::string&, bool) override {}

 private:
  Container& container_;
  TimelineController& controller_;
  std::string projectId_ = "p1";
  std::map<std::string, MediaAsset> assets_;
  std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

struct ImportFixture {
  fs::path dir;
  std::shared_ptr<AppDatabase> db;
  // Declared before the container, which is given its address, so it is destroyed after it.
  Messenger messenger;
  std::optional<Container> container;
  std::unique_ptr<TimelineController> controller;
  std::unique_ptr<ImportBenchHost> host;

  ImportFixture() {
    char pattern[] = "/tmp/bench-import-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
    dir = mkdtemp(pattern);
    db = AppDatabase::open(dir / "t.sqlite");
    Project project{
        .id = "p1", .name = "Bench", .rootPath = dir.string(), .storageTarget = "local"};
    MediaAsset source;
    source.id = "src";
    source.projectId = "p1";
    source.sourceType = "local";
    source.title = "Source";
    source.localPath = (dir / "src.mp4").string();
    source.durationMs = 600'000;
    source.width = 1080;
    source.height = 1920;
    db->run([&](DbSession& s) {
      s.insert(project);
      s.insert(source);
    });
    container.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(db),
        messengerProvider.overrideWithValue(&messenger),
    });
    std::vector<ReelSegment> segments;
    for (int i = 0; i < 100; ++i) {
      // Segments take 4 s of every 5 s of the source: s3 is 15,000 to 19,000 ms. The last, s99,
      // ends at 499,000 ms, inside the source's 600,000.
      segments.push_back({.id = "s" + std::to_string(i),
                          .assetId = "src",
                          .startMs = i * 5000,
                          .endMs = i * 5000 + 4000});
    }
    Reel reel;
    reel.id = "r1";
    reel.projectId = "p1";
    reel.segments = SharedList<ReelSegment>(segments);
    controller = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                      EditorSnapshot{reel, ReelComposition{}});
    host = std::make_unique<ImportBenchHost>(*container, *controller);
  }
  ~ImportFixture() {
    // The queue is disposed of while everything its jobs may use still exists. The host then goes
    // before the controller and the container it refers to.
    container->read(jobQueueProvider)->dispose();
    host.reset();
    controller.reset();
    container.reset();
    fs::remove_all(dir);
  }
  // An empty queue counts as idle, so this alone does not show that an import has begun; callers
  // also check for its result.
  bool jobsIdle() {
    for (const Job& job : container->read(jobQueueProvider)->snapshots()) {
      if (isJobActive(job)) return false;
    }
    return true;
  }
};

void BM_DroppedSourceToTimeline(benchmark::State& state) {
  ImportFixture fixture;
  auto projects = fixture.container->read(projectRepositoryProvider);
  int inserted = 0;
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A file the analysis cannot read: its row waits without a duration
    // until the bench writes one.
    const fs::path dropped = fixture.dir / ("drop" + std::to_string(++step) + ".mp4");
    std::ofstream(dropped) << "not a video";
    // Taken before the import starts, so the wait at the end of the turn sees only this file's
    // insertion.
    const int before = inserted;
    // The last argument takes callbacks meant to run after a delay and drops them.
    importDroppedMediaIntoEditor(
        *fixture.host, {dropped.string()}, [&](const AssetDropItem&) { ++inserted; },
        [](std::chrono::milliseconds, std::function<void()>) {});
    std::optional<MediaAsset> row;
    pumpUntil([&] {
      // Waiting for the jobs first keeps the analysis of the unreadable file out of the timed
      // part.
      if (!fixture.jobsIdle()) return false;
      for (const auto& asset : projects->listAssets("p1").get()) {
        // The row is recognised by its title, the file name without extension: "drop1" for
        // drop1.mp4. The step number makes it unique, so an earlier turn's row is not taken.
        if (asset.title == dropped.stem().string()) row = asset;
      }
      return row.has_value();
    });
    // Changed only in memory while the timer is paused; the write that the watched query reacts to
    // is the first timed step.
    row->durationMs = 5000;
    row->width = 1080;
    state.ResumeTiming();
    fixture.db->run([&](DbSession& s) { s.upsert(*row); });
    pumpUntil([&] { return inserted > before; });
  }
  // Drops are not undone, so this shows how far the reel has grown from its 100 segments by the
  // last turn.
  state.counters["segments"] = double(fixture.controller->reel().segments.size());
}

void BM_MergeOwnWork(benchmark::State& state) {
  ImportFixture fixture;
  TimelineController& controller = *fixture.controller;
  // 2,000 words over the first 40 s of the source: 20 segments of 100.
  Transcript words;
  std::vector<TranscriptSegment> spoken;
  for (int s = 0; s < 20; ++s) {
    std::string text;
    for (int w = 0; w < 100; ++w) text += "kata" + std::to_string(w) + " ";
    spoken.push_back(TranscriptSegment::fromText(s * 2000, s * 2000 + 2000, text));
  }
  words.segments = SharedList<TranscriptSegment>(spoken);
  const TranscriptsByAsset transcripts{{"src", std::make_shared<const Transcript>(words)}};
  // Eight segments of 4 s make the 32,000 ms given to the compound clip below. The last one, s7,
  // ends at 39,000 ms in the source, so the 40 s of transcript cover them all.
  const std::vector<std::string> ids{"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};
  auto projects = fixture.container->read(projectRepositoryProvider);
  int step = 0;
  for (auto _ : state) {
    bool saved = false;
    // The callback writes to a local of this turn, so the wait that follows must finish before the
    // turn ends.
    controller.saveNow([&](const Result<void>&) { saved = true; });
    pumpUntil([&] { return saved; });
    const auto [reel, composition] =
        composeReelFromSegments(controller.reel(), controller.composition(), ids);
    const auto merged = transcriptFromCaptionWords(reel, composition, transcripts);
    benchmark::DoNotOptimize(merged);
    // A new id each turn, because the undo below takes back the timeline edit and not the source
    // row.
    const std::string id = "merged" + std::to_string(++step);
    const std::string path = (fixture.dir / ("gabungan-" + id + ".mp4")).string();
    (void)projects->addAsset(path, "p1", path, "local", "Merged", false, id).get();
    // Blocks until the database has answered, so the round trip is part of the measured time.
    const auto row = projects->findAsset(id).get();
    benchmark::DoNotOptimize(row);
    makeCompoundClip(controller, ids, id, 32'000, "compound" + std::to_string(step));
    state.PauseTiming();
    // Brings s0 to s7 back as separate segments, which the next turn needs to find by id.
    controller.undo();
    state.ResumeTiming();
  }
}

// Turns leave rows behind in the database, so a fixed count makes every run work on the same
// amount of data.
BENCHMARK(BM_DroppedSourceToTimeline)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MergeOwnWork)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
