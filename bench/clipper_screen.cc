// The clipping screen on a reel of 100 segments from two sources, on the
// current X display (make bench runs it under Xvfb) with the real players:
// - FirstFrame: from building the screen to the end of the first frame drawn
//   with the working view; rows_at_first_frame: the rows built by then;
// - TrimStep: one replaceSegment (a step of a trim drag) until the updated
//   frame was drawn, on the main loop; rows_rebuilt must stay 0;
// - SaveOnMainLoop: the main loop's share of one write of the 100 segments
//   (the write runs on the database's worker).
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "clipper/clipper_screen_model.h"
#include "clipper/ui/clipper_screen.h"
#include "clipper/ui/reel_panel.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/uuid.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "preview/preview_player.h"

namespace tandrel {
namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int kSegments = 100;

// Project "p" with the analysed sources "a0" and "a1" and the reel "r" of
// 100 segments (one hook, then clips, alternating the sources).
struct ClippingProject {
  ClippingProject() {
    dir = std::filesystem::temp_directory_path() / ("bench-clipper-" + newUuidV4());
    std::filesystem::create_directories(dir / "project");
    db = AppDatabase::open(dir / "tandrel.sqlite");
    const DateTime now = DateTime::now();
    db->run([&](DbSession& s) {
      s.insert(Project{"p", "Bench", (dir / "project").string(), "local", now, now});
      for (int i = 0; i < 2; ++i) {
        MediaAsset asset;
        asset.id = "a" + std::to_string(i);
        asset.projectId = "p";
        asset.sourceType = "local";
        asset.sourceRef = asset.localPath =
            (dir / ("missing" + std::to_string(i) + ".mp4")).string();
        asset.title = "Source " + std::to_string(i);
        asset.durationMs = 3'600'000;
        asset.createdAt = now;
        s.insert(asset);
      }
      ReelRow reel;
      reel.id = "r";
      reel.projectId = "p";
      reel.title = "Reel";
      reel.aspectRatio = "portrait9x16";
      reel.reframe = "center";
      reel.createdAt = reel.updatedAt = now;
      s.insert(reel);
      for (int i = 0; i < kSegments; ++i) {
        ReelSegmentRow row;
        row.id = "s" + std::to_string(i);
        row.reelId = "r";
        row.assetId = "a" + std::to_string(i % 2);
        row.type = i == 0 ? "hook" : "clip";
        row.position = i;
        row.startMs = int64_t{i} * 10'000;
        row.endMs = row.startMs + 4000;
        s.insert(row);
      }
    });
  }
  ~ClippingProject() {
    db.reset();
    std::filesystem::remove_all(dir);
  }

  std::vector<ProviderOverride> overrides() {
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    return {appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
            databaseProvider.overrideWithValue(db), messengerProvider.overrideWithValue(&messenger),
            initialSettingsProvider.overrideWithValue(
                std::map<std::string, std::string>{{"locale", "en"}}),
            toolLocatorProvider.overrideWithValue(locator)};
  }

  std::filesystem::path dir;
  std::shared_ptr<AppDatabase> db;
  Messenger messenger;
};

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void pump(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    g_usleep(1000);
  }
}

// The screen of reel "r" in a 1400 x 900 window.
class OpenClipper {
 public:
  OpenClipper() : container_(std::make_unique<Container>(project_.overrides())) {
    window_.set_default_size(1400, 900);
    const auto texts = AppLocalizations::forLocale("en");
    setCurrentTexts(texts);
    setScopeTexts(window_, texts);
    window_.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          ++draws_;
          return false;
        },
        true);
  }
  ~OpenClipper() {
    window_.remove();
    pump(300);
    container_->read(jobQueueProvider)->dispose();
    container_.reset();
  }

  bool open() {
    started_ = Clock::now();
    screen_ =
        Gtk::make_managed<ClipperScreen>(*container_, "p", "r", std::nullopt, ClipperChrome{});
    window_.add(*screen_);
    window_.show_all();
    const auto limit = started_ + std::chrono::seconds(20);
    while (screen_->page() != "working" && Clock::now() < limit) Gtk::Main::iteration(true);
    working_ = Clock::now();
    drawn();
    firstFrame_ = Clock::now();
    return firstFrame_ < limit;
  }

  // Runs the main loop until the next frame was drawn.
  void drawn() {
    const int before = draws_;
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (draws_ == before && Clock::now() < limit) Gtk::Main::iteration(true);
  }

  double firstFrameMs() const { return msBetween(started_, firstFrame_); }
  double workingMs() const { return msBetween(started_, working_); }
  ClipperScreen& screen() { return *screen_; }

 private:
  ClippingProject project_;
  std::unique_ptr<Container> container_;
  Gtk::Window window_;
  ClipperScreen* screen_ = nullptr;
  int draws_ = 0;
  Clock::time_point started_, working_, firstFrame_;
};

void BM_FirstFrame(benchmark::State& state) {
  double rows = 0;
  double working = 0;
  for (auto _ : state) {
    OpenClipper clipper;
    if (!clipper.open()) state.SkipWithError("the working view did not show");
    state.SetIterationTime(clipper.firstFrameMs() / 1000);
    working += clipper.workingMs();
    rows += static_cast<double>(clipper.screen().reelPanel()->rows().size());
  }
  state.counters["rows_at_first_frame"] = rows / double(state.iterations());
  // Until the reel and the sources were read and the working view built.
  state.counters["working_view_ms"] = working / double(state.iterations());
}
// Anchor: a preview player with its libmpv players, made and disposed.
void BM_PlayerMade(benchmark::State& state) {
  for (auto _ : state) {
    auto player = std::make_shared<PreviewPlayer>();
    benchmark::DoNotOptimize(player.get());
    state.PauseTiming();
    player.reset();
    pump(50);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlayerMade)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TrimStep(benchmark::State& state) {
  OpenClipper clipper;
  if (!clipper.open()) {
    state.SkipWithError("the working view did not show");
    return;
  }
  auto& screen = clipper.screen();
  auto& panel = *screen.reelPanel();
  auto& model = screen.model();
  const auto limit = Clock::now() + std::chrono::seconds(10);
  while (!panel.rowsComplete() && Clock::now() < limit) Gtk::Main::iteration(true);
  const auto rowsBefore = panel.rows();
  ReelSegment segment = model.reel()->segments[50];
  int64_t step = 0;
  double toFrame = 0;
  for (auto _ : state) {
    segment.endMs = segment.startMs + 4000 + (++step % 60) * 16;
    const auto start = Clock::now();
    const double cpu = threadCpuMs();
    model.replaceSegment(segment);
    state.SetIterationTime((threadCpuMs() - cpu) / 1000);
    clipper.drawn();
    toFrame += msBetween(start, Clock::now());
  }
  state.counters["rows_rebuilt"] = panel.rows() == rowsBefore ? 0 : 1;
  // Anchor: a frame of the same window with nothing changed.
  double still = 0;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    screen.get_toplevel()->queue_draw();
    clipper.drawn();
    still += msBetween(start, Clock::now());
  }
  state.counters["unchanged_frame_ms"] = still / 20;
  // With the wait for the frame clock and the drawing of the window.
  state.counters["to_frame_ms"] = toFrame / double(state.iterations());
}
BENCHMARK(BM_TrimStep)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_SaveOnMainLoop(benchmark::State& state) {
  OpenClipper clipper;
  if (!clipper.open()) {
    state.SkipWithError("the working view did not show");
    return;
  }
  auto& model = clipper.screen().model();
  int n = 0;
  for (auto _ : state) {
    model.rename("Reel " + std::to_string(++n));
    bool done = false;
    const auto start = Clock::now();
    model.flushSave([&done](bool) { done = true; });
    state.SetIterationTime(msBetween(start, Clock::now()) / 1000);
    if (!runMainLoopUntil([&] { return done; }, 5000)) state.SkipWithError("save timed out");
  }
}
BENCHMARK(BM_SaveOnMainLoop)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
