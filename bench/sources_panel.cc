// The sources panel of a project with 12 or 200 analysed sources, each with its
// own 640x360 JPEG thumbnail, on the current X display (make bench runs it
// under Xvfb).
// - BM_FirstFrame: from creating the panel to its first drawn frame with
//   cards; counters: cards built for that frame and the time until every
//   visible card shows its thumbnail (decoded on the worker pool).
// - BM_OneRowChange: one emission of the source list in which one source's
//   title changed; the counter rebuilt must stay 0 (cards are updated in
//   place, none is created).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/project_source_card.h"
#include "app/ui/sources_panel.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/method_channel.h"
#include "core/shell_providers.h"
#include "gtk_bench_main.h"

namespace {

using namespace tandrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fills a temporary folder and database with sources, then times the real panel showing them or
// taking one change. Fixture supplies the files and rows, makeContainer puts them behind the
// panel's providers, and the grid's card counters tell how much was built. The first benchmark
// builds a new window and panel per iteration over the same data; the second keeps one panel and
// hands its grid changed lists directly, without going through the database. Thumbnails arrive
// later than the cards, so both wait for them by polling the grid between main-loop turns.
struct Fixture {
  fs::path dir;
  std::shared_ptr<AppDatabase> db;
  std::vector<MediaAsset> assets;

  explicit Fixture(int count) {
    char pattern[] = "/tmp/bench-sources-XXXXXX";
    dir = mkdtemp(pattern);
    const auto clip = dir / "clip.mp4";
    const auto thumb = dir / "thumb.jpg";
    // FFmpeg runs once for the picture, which is then copied for each source; running it 200 times
    // would make the set-up slow. The clip is just an empty file, there so that the path exists.
    const std::string make =
        "ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=1 -frames:v 1 -y '" +
        thumb.string() + "' && touch '" + clip.string() + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    db = AppDatabase::open(dir / "t.sqlite");
    Project project{
        .id = "p1", .name = "Bench", .rootPath = dir.string(), .storageTarget = "local"};
    for (int i = 0; i < count; ++i) {
      const auto own = dir / ("t" + std::to_string(i) + ".jpg");
      fs::copy_file(thumb, own);
      MediaAsset asset;
      // Counting from 1000 gives all ids the same length, so sorting them as text keeps their
      // number order; a10 would come before a2.
      asset.id = "a" + std::to_string(1000 + i);
      asset.projectId = "p1";
      asset.sourceType = "local";
      asset.title = "Source " + std::to_string(i);
      asset.localPath = clip.string();
      asset.durationMs = 60'000;
      asset.width = 1920;
      asset.height = 1080;
      asset.sizeBytes = 12'345'678;
      asset.thumbnailPath = own.string();
      assets.push_back(asset);
    }
    db->run([&](DbSession& s) {
      // The project goes in first, so the row that the assets name in projectId is already there.
      s.insert(project);
      for (const auto& asset : assets) s.insert(asset);
    });
  }
  ~Fixture() { fs::remove_all(dir); }
};

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The container keeps the messenger's address, so the messenger must outlive it. Both callers
// declare fixture, messenger and container in that order, and they are destroyed in reverse.
Container makeContainer(Fixture& fixture, Messenger& messenger) {
  return Container({
      appPathsProvider.overrideWithValue(AppPaths(fixture.dir, fixture.dir / "work")),
      databaseProvider.overrideWithValue(fixture.db),
      messengerProvider.overrideWithValue(&messenger),
  });
}

// Sources without a card are passed over, since the grid need not have one for each. With no cards
// at all the answer is false, so a wait on this cannot end before the first card exists.
bool allVisibleThumbnails(SourcesGrid& grid, const std::vector<MediaAsset>& assets) {
  int shown = 0;
  for (const auto& asset : assets) {
    if (auto* card = grid.cardOf(asset.id)) {
      if (!card->showsThumbnail()) return false;
      ++shown;
    }
  }
  return shown > 0;
}

void BM_FirstFrame(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  Messenger messenger;
  auto container = makeContainer(fixture, messenger);
  double thumbnailsMs = 0;
  int cards = 0;
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(960, 1080);
    auto* panel = Gtk::manage(new SourcesPanel(container, "p1", nullptr));
    bool drawn = false;
    window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          // Frames drawn before the grid has cards do not count; an empty panel would otherwise
          // pass for the first frame.
          if (panel->grid() && panel->grid()->builtCardCount() > 0) drawn = true;
          return false;
        },
        true);
    const auto start = Clock::now();
    window.add(*panel);
    window.show_all();
    while (!drawn) Gtk::Main::iteration(true);
    // The benchmark's own time stops at the first frame with cards. The wait for thumbnails is
    // measured with the separate clock from start, so thumbnails_ms includes that first frame as
    // well.
    state.PauseTiming();
    cards = panel->grid()->builtCardCount();
    while (!allVisibleThumbnails(*panel->grid(), fixture.assets)) Gtk::Main::iteration(true);
    thumbnailsMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    window.remove();
    settle();
    state.ResumeTiming();
  }
  state.counters["cards"] = cards;
  // kAvgIterations divides the sum by the iterations: 600 ms over 3 of them shows as 200.
  state.counters["thumbnails_ms"] =
      benchmark::Counter(thumbnailsMs, benchmark::Counter::kAvgIterations);
}

void BM_OneRowChange(benchmark::State& state) {
  Fixture fixture(200);
  Messenger messenger;
  auto container = makeContainer(fixture, messenger);
  Gtk::Window window;
  window.set_default_size(960, 1080);
  auto* panel = Gtk::manage(new SourcesPanel(container, "p1", nullptr));
  window.add(*panel);
  window.show_all();
  // Waits for the thumbnails too, so that none arrives during the timed updates.
  while (!panel->grid() || !allVisibleThumbnails(*panel->grid(), fixture.assets)) {
    Gtk::Main::iteration(true);
  }
  settle();
  auto assets = fixture.assets;
  const int before = panel->grid()->cardsBuiltSoFar();
  int step = 0;
  for (auto _ : state) {
    // The step number makes the title differ from the one before, so each call brings a real
    // change.
    assets[3].title = "Renamed " + std::to_string(++step);
    panel->grid()->setSources(assets, {});
    // Only setSources is timed; the layout and painting it causes run here, and leave no backlog
    // for the next iteration.
    state.PauseTiming();
    settle();
    state.ResumeTiming();
  }
  // Cards built since the first fill; the ones made then are taken off through before.
  state.counters["rebuilt"] = panel->grid()->cardsBuiltSoFar() - before;
}

TANDREL_WIDGET_BENCHMARK(BM_FirstFrame, benchmark::kMillisecond)->Arg(12)->Arg(200);
TANDREL_WIDGET_BENCHMARK(BM_OneRowChange, benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
