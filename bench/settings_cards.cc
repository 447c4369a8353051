// The settings cards' hot paths: the five AI model pickers' choices from a
// long model list, and a progress report of a running model download
// reaching the transcription models card (on the current X display; make
// bench runs it under Xvfb). Each report iteration is one report from the
// job, then either the whole main-loop work up to the painted card or only
// the card's own update; the model rows must stay the same widgets (counter
// rows_rebuilt stays 0) and no process is started.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ai/ai_model_choices.h"
#include "app/ui/settings_models_card.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "gtk_bench_main.h"
#include "media/download_jobs.h"

namespace {

using namespace tandrel;

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_AiPickerChoicesFrom500Names(benchmark::State& state) {
  std::vector<std::string> names;
  const char* shapes[] = {"gemini-2.%d-flash",   "gemini-2.%d-pro-preview-tts",
                          "imagen-%d.0",         "veo-%d.0-generate",
                          "gemini-embedding-%d", "gemini-%d-flash-image"};
  for (int i = 0; i < 500; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, shapes[i % 6], i);
    names.emplace_back(name);
  }
  const AiModels models;
  for (auto _ : state) {
    for (const auto kind : kAiModelKinds) {
      benchmark::DoNotOptimize(aiModelChoices(kind, aiModelOf(models, kind), names));
    }
  }
}
BENCHMARK(BM_AiPickerChoicesFrom500Names)->Unit(benchmark::kMicrosecond);

// paintEachReport: the whole path, painting included; otherwise only the
// main-loop turn that hands the queue's change to the card (its update and
// the job strip's), with layout and painting left untimed.
void reportToModelsCard(benchmark::State& state, bool paintEachReport) {
  char pattern[] = "/tmp/bench-settings-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  {
    ToolLocator locator;
    locator.binDir = (dir / "bin").string();
    locator.isExecutable = [](const std::string&) { return false; };
    Container container({
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir / "t.sqlite")),
        toolLocatorProvider.overrideWithValue(locator),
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

    Gtk::Window window;
    window.set_default_size(760, 900);
    auto* card = Gtk::manage(new TranscriptionModelsCard(container));
    window.add(*card);
    window.show_all();
    settle();
    Gtk::Widget* rows[] = {&card->row(WhisperModel::base), &card->row(WhisperModel::small),
                           &card->row(WhisperModel::medium)};

    int step = 0;
    for (auto _ : state) {
      ++step;
      running->report(std::to_string(step) + " MB", (step % 100) / 100.0);
      queue->notifyListeners();
      if (paintEachReport) {
        settle();
        continue;
      }
      // The queue's watchers hear of it in a posted callback of the default
      // priority, dispatched before any layout or drawing.
      g_main_context_iteration(nullptr, FALSE);
      state.PauseTiming();
      settle();
      state.ResumeTiming();
    }
    const bool same = rows[0] == &card->row(WhisperModel::base) &&
                      rows[1] == &card->row(WhisperModel::small) &&
                      rows[2] == &card->row(WhisperModel::medium);
    state.counters["rows_rebuilt"] = same ? 0 : 1;
    if (card->downloadButton(WhisperModel::small).get_sensitive()) {
      state.SkipWithError("the running download left its button enabled");
    }
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    wake.notify_all();
    queue->dispose();
  }
  std::filesystem::remove_all(dir);
}
void BM_ModelDownloadReportPaintedInTheModelsCard(benchmark::State& state) {
  reportToModelsCard(state, true);
}
void BM_ModelDownloadReportModelsCardUpdate(benchmark::State& state) {
  reportToModelsCard(state, false);
}

TANDREL_WIDGET_BENCHMARK(BM_ModelDownloadReportPaintedInTheModelsCard, benchmark::kMicrosecond);
TANDREL_WIDGET_BENCHMARK(BM_ModelDownloadReportModelsCardUpdate, benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
