// A progress report of a running model download reaching the set-up screen,
// on the current X display (make bench runs it under Xvfb). Each iteration
// is one report from the job, then the main loop runs until the model row's
// progress shows it (screens hear of job changes at most once per frame, so
// the wall time holds that wait; the CPU column is what the report costs the
// main loop). The counter
// free_space_asks must stay 0: a report updates only its progress row and
// asks for no free space (which would start a df process).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "gtk_bench_main.h"
#include "media/download_jobs.h"
#include "media/ui/tool_setup_screen.h"

namespace {

using namespace tandrel;

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// paintEachReport: wait until the report is painted (the whole path);
// otherwise time only the screen's own update on the job list's change and
// let the main loop paint untimed.
void reportToScreen(benchmark::State& state, bool paintEachReport) {
  char pattern[] = "/tmp/bench-setup-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  std::atomic<int> freeSpaceAsks = 0;
  {
    ToolLocator locator;
    locator.binDir = (dir / "bin").string();
    locator.isExecutable = [](const std::string&) { return false; };
    Container container({
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir / "t.sqlite")),
        toolLocatorProvider.overrideWithValue(locator),
        ffmpegInfoProvider.overrideWithValue(FfmpegInfo{}),
    });
    auto queue = container.read(jobQueueProvider);
    // A model job that reports when the bench asks and ends with it.
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    JobProgress* running = nullptr;
    queue->enqueue(
        [&](JobProgress& progress) {
          std::unique_lock lock(mutex);
          running = &progress;
          wake.notify_all();
          wake.wait(lock, [&] { return finished; });
        },
        kModelDownloadOwner, JobKind::download, modelDownloadTitle(WhisperModel::small));
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return running != nullptr; });
    }

    Messenger messenger;
    Gtk::Window window;
    window.set_default_size(720, 900);
    auto* screen = Gtk::manage(new ToolSetupScreen(
        container, messenger, [] {},
        [&](const std::string&) {
          ++freeSpaceAsks;
          return std::optional<int64_t>(1 << 30);
        }));
    window.add(*screen);
    window.show_all();
    settle();
    freeSpaceAsks = 0;

    const auto& row = screen->modelRow(WhisperModel::small);
    int step = 0;
    for (auto _ : state) {
      ++step;
      const double fraction = (step % 100) / 100.0;
      const auto status = std::to_string(step) + " MB";
      running->report(status, fraction);
      const auto shown = std::to_string(step % 100) + "% · " + status;
      if (paintEachReport) {
        while (!row.progressRow() || row.progressRow()->text() != shown) {
          Gtk::Main::iteration(true);
        }
      } else {
        queue->notifyListeners();
        state.PauseTiming();
        if (row.progressRow()->text() != shown) state.SkipWithError("the row missed the report");
        settle();
        state.ResumeTiming();
      }
    }
    state.counters["free_space_asks"] = freeSpaceAsks.load();
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    wake.notify_all();
    queue->dispose();
  }
  std::filesystem::remove_all(dir);
}

void BM_ModelDownloadReportPainted(benchmark::State& state) { reportToScreen(state, true); }
void BM_ModelDownloadReportScreenUpdate(benchmark::State& state) { reportToScreen(state, false); }

TANDREL_WIDGET_BENCHMARK(BM_ModelDownloadReportPainted, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_ModelDownloadReportScreenUpdate, benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
