// The audio library dialog over 5,000 rows on the current X display (make
// bench runs it under Xvfb): from opening it to its first painted list, and
// from a keystroke in the search field to the new list painted.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/setup_providers.h"
#include "editor/ui/audio/audio_library_dialog.h"
#include "gtk_bench_main.h"

namespace {

using namespace tandrel;

// Both benchmarks drive the real dialog over one shared database of generated rows, which Host
// passes in through provider overrides. Each measured step acts on the dialog, runs the main loop
// until the list holds the expected number of rows, then drains the remaining events so that
// layout and drawing count too.
constexpr int kRows = 5000;

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

std::shared_ptr<AppDatabase> library() {
  // Filled on the first call and reused by later hosts, so the inserts stay out of the timed
  // loops. The file of an earlier run is removed first, since the same row ids are inserted again.
  static const auto db = [] {
    const auto folder = benchFolder("audio_library_dialog");
    std::filesystem::remove(folder / "library.sqlite");
    auto opened = AppDatabase::open(folder / "library.sqlite");
    opened->run([](DbSession& s) {
      // One transaction for all rows; otherwise SQLite would commit each insert by itself.
      s.transaction([&] {
        for (int i = 0; i < kRows; ++i) {
          AudioLibraryRow row;
          row.id = "row" + std::to_string(i);
          row.title = "Track " + std::to_string(i);
          row.path = "/library/" + row.id + ".m4a";
          row.kind = "music";
          // Rows 0, 7, 14 up to 4998 get the tag, and no other field contains "piano".
          row.tags = i % 7 == 0 ? "calm piano" : "";
          row.durationMs = 1000 + i;
          row.createdAt = DateTime::fromSeconds(1'700'000'000 + i);
          s.insert(row);
        }
      });
    });
    return opened;
  }();
  return db;
}

struct Host {
  Host() {
    std::vector<ProviderOverride> overrides;
    overrides.push_back(appPathsProvider.overrideWithValue(
        AppPaths(benchFolder("audio_library_dialog"), benchFolder("audio_library_dialog"))));
    overrides.push_back(databaseProvider.overrideWithValue(library()));
    overrides.push_back(messengerProvider.overrideWithValue(&messenger));
    overrides.push_back(toolLocatorProvider.overrideWithValue(ToolLocator::create("", {})));
    container.emplace(std::move(overrides));
    window.add(context);
    window.show_all();
    settle();
  }
  // Declared before the container, which is given its address, so it is destroyed after it.
  Messenger messenger;
  std::optional<Container> container;
  Gtk::Window window;
  Gtk::Box context;
};

bool showsRows(AudioLibraryDialog* dialog, size_t rows) {
  return dialog->list() != nullptr && dialog->list()->rows().size() == rows;
}

void BM_OpenToFirstListedFrame(benchmark::State& state) {
  Host host;
  for (auto _ : state) {
    auto* dialog = showAudioLibraryDialog(host.context, *host.container, {});
    runMainLoopUntil([&] { return showsRows(dialog, kRows); }, 20000);
    settle();
    // Closing the dialog is left out of the time, and its events are drained before the next
    // opening.
    state.PauseTiming();
    dialog->dismiss();
    settle();
    state.ResumeTiming();
  }
}
TANDREL_WIDGET_BENCHMARK(BM_OpenToFirstListedFrame, benchmark::kMillisecond);

void BM_KeystrokeToNewList(benchmark::State& state) {
  Host host;
  auto* dialog = showAudioLibraryDialog(host.context, *host.container, {});
  runMainLoopUntil([&] { return showsRows(dialog, kRows); }, 20000);
  settle();
  bool narrow = true;
  for (auto _ : state) {
    // Rounds up because row 0 is tagged: (5000 + 6) / 7 = 715. Alternating the two searches
    // changes the count at each step, so the wait can't be satisfied by the previous list.
    const size_t expected = narrow ? (kRows + 6) / 7 : kRows;
    dialog->searchField().set_text(narrow ? "piano" : "");
    runMainLoopUntil([&] { return showsRows(dialog, expected); }, 20000);
    settle();
    narrow = !narrow;
  }
  dialog->dismiss();
  settle();
}
TANDREL_WIDGET_BENCHMARK(BM_KeystrokeToNewList, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
