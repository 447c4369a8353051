// The start-up gate on the path to the first frame, on the current X display
// (make bench runs it under Xvfb), in a 1360 × 860 window over a fresh
// database each time. Each figure is the time from creating the application
// root to the end of the window's first drawn frame:
// - LanguageStage: a first start, which shows the language stage;
// - AppBehindGate: every flag set and the programs found (the real FFmpeg
//   probe runs on a worker meanwhile), which shows /projects;
// - AppWithoutGate: the home shell with the /projects page built directly,
//   after applying the language as the root does: the same frame without
//   the gate, for comparison with AppBehindGate.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/routes.h"
#include "app/ui/app_gate.h"
#include "app/ui/app_root.h"
#include "app/ui/home_shell.h"
#include "app/ui/route_pages.h"
#include "app/ui/text_language.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "media/setup_status.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

void settleGate() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// A fresh data folder per run, with an installed model and the programs
// found where the run asks for them.
struct RunFolder {
  RunFolder() {
    char pattern[] = "/tmp/bench-gate-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "models");
    std::ofstream(dir / "models" / "ggml-base.bin").close();
    std::filesystem::resize_file(dir / "models" / "ggml-base.bin", 2 << 20);
  }
  ~RunFolder() { std::filesystem::remove_all(dir); }

  std::vector<ProviderOverride> overrides(std::map<std::string, std::string> settings) const {
    ToolLocator locator = ToolLocator::create((dir / "bin").string(), {});
    const std::string fakes = TANDREL_SOURCE_DIR "/tests/fixtures/bin/";
    locator.overrides = {{Tool::ffmpeg, "/usr/bin/ffmpeg"},
                         {Tool::ffprobe, "/usr/bin/ffprobe"},
                         {Tool::whisper, fakes + "whisper-cli"},
                         {Tool::ytDlp, fakes + "yt-dlp"}};
    return {
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir / "t.sqlite")),
        initialSettingsProvider.overrideWithValue(std::move(settings)),
        toolLocatorProvider.overrideWithValue(locator),
    };
  }

  std::filesystem::path dir;
};

// Times build() (which fills the window) to the end of the window's first
// drawn frame. Untimed afterwards, the FFmpeg probe a run started is let
// finish, so its processes do not run into the next measurement.
template <class Build>
void timeFirstFrame(benchmark::State& state, std::map<std::string, std::string> settings,
                    Build build, bool probeStarted = false) {
  for (auto _ : state) {
    RunFolder folder;
    auto container = std::make_unique<Container>(folder.overrides(settings));
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1360, 860);
    const auto drawn = std::make_shared<bool>(false);
    window->signal_draw().connect(
        [drawn](const Cairo::RefPtr<Cairo::Context>&) {
          *drawn = true;
          return false;
        },
        true);
    const auto start = Clock::now();
    build(*container, *window);
    window->show_all();
    while (!*drawn) Gtk::Main::iteration(true);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    while (probeStarted && container->read(setupStatusProvider).encoders.isLoading()) {
      Gtk::Main::iteration(true);
    }
    window.reset();
    settleGate();
    container.reset();
  }
}

const std::map<std::string, std::string> kPassed = {{"locale", "en"},
                                                    {"language_chosen", "true"},
                                                    {"onboarding_done", "true"},
                                                    {"setup_done", "true"}};

void BM_LanguageStage(benchmark::State& state) {
  timeFirstFrame(state, {}, [](Container& container, Gtk::Window& window) {
    window.add(*Gtk::make_managed<AppRoot>(container));
  });
}

void BM_AppBehindGate(benchmark::State& state) {
  timeFirstFrame(
      state, kPassed,
      [](Container& container, Gtk::Window& window) {
        auto* root = Gtk::make_managed<AppRoot>(container);
        if (root->gate().stage() != StartupStage::app) {
          throw std::runtime_error("the gate held a stage");
        }
        window.add(*root);
      },
      true);
}

void BM_AppWithoutGate(benchmark::State& state) {
  timeFirstFrame(state, kPassed, [](Container& container, Gtk::Window& window) {
    // What the root does besides the gate: the language and its texts.
    const auto texts = AppLocalizations::forLocale(container.read(settingsProvider).locale);
    setCurrentTexts(texts);
    applyTextLanguage(texts.localeName());
    setScopeTexts(window, texts);
    auto* shell = Gtk::make_managed<HomeShell>(container, [](const std::string&) {});
    shell->show(std::string(kInitialLocation),
                buildRoutePage(container, *matchRoute(kInitialLocation)));
    window.add(*shell);
  });
}

#define TANDREL_FIRST_FRAME_BENCHMARK(fn) \
  BENCHMARK(fn)                           \
      ->UseManualTime()                   \
      ->Iterations(1)                     \
      ->Repetitions(15)                   \
      ->ReportAggregatesOnly(true)        \
      ->Unit(benchmark::kMillisecond)

TANDREL_FIRST_FRAME_BENCHMARK(BM_LanguageStage);
TANDREL_FIRST_FRAME_BENCHMARK(BM_AppBehindGate);
TANDREL_FIRST_FRAME_BENCHMARK(BM_AppWithoutGate);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
