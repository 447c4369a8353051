// The editor's library panel on the current X display (make bench runs it
// under Xvfb), over a real database and a real TimelineController:
// - BM_MediaTabFirstFrame: a project of 12 or 500 analysed sources, each
//   with its own 640x360 JPEG thumbnail: from creating the panel (media tab)
//   to its first frame drawn with cards; counters: cards made, and the time
//   until every card in view shows its thumbnail (decoded on the workers).
// - BM_MediaOneRowChange: one source's title written to the database until
//   its card shows it (the watched query's round trip included); `rebuilt`
//   counts cards made meanwhile and must stay 0.
// - BM_TransitionsFirstFrame: the transitions tab shown on a fresh panel
//   until its first frame; BM_HoveredTransitionFrame: the main thread's CPU
//   time per frame while one tile plays, and `others_painted`, the frames
//   the other tiles drew meanwhile (must stay 0).
// - BM_AdjustCommit: one colour value of the clip committed the way the
//   adjust tab's slider does, with the panel's update and its frame (main
//   thread CPU).
// - BM_StickerTabFirstFrame: 62 built-in and 200 imported stickers: the
//   sticker tab shown until its first frame; `pictures_ms`, until every
//   built tile drew its picture.
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "captions/sticker_library.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/method_channel.h"
#include "editor/editor_import_host.h"
#include "editor/library_providers.h"
#include "editor/ui/library/asset_card.h"
#include "editor/ui/library/library_image_tile.h"
#include "editor/ui/library/library_media_tab.h"
#include "editor/ui/library/library_panel.h"
#include "editor/ui/library/library_tile_list.h"
#include "editor/ui/library/sticker_panel.h"
#include "editor/ui/library/transition_tile.h"
#include "gtk_bench_main.h"
#include "null_reel_store.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"

namespace {

using namespace tandrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Puts a LibraryPanel in a window over a temporary project and runs the GTK main loop by hand
// until a condition on its tiles or paint counts holds. Fixture creates the files, database,
// container, controller and host that the panel refers to, and makePanel hands out a panel for a
// window to own. Each benchmark declares its Fixture before its Gtk::Window, so the window is
// destroyed first. Waits for decoded pictures are summed by wall clock, while the hover and adjust
// runs sum the main thread's CPU time, which leaves out worker threads and time asleep.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The panel's host: shown for the bench's life, nothing else.
class BenchHost final : public EditorImportHost {
 public:
  // Only references are kept, so the container and controller must outlive the host; ~Fixture
  // keeps that order.
  BenchHost(Container& container, TimelineController& controller)
      : container_(container), controller_(controller) {}
  bool hostShown() const override { return true; }
  // The weak pointer expires when this host is destroyed, which lets its holder notice that the
  // host is gone.
  std::weak_ptr<bool> hostToken() const override { return token_; }
  Container& hostContainer() override { return container_; }
  const std::string& hostProjectId() const override { return projectId_; }
  TimelineController* hostController() const override { return &controller_; }
  std::shared_ptr<TimelineController> hostSharedController() const override { return nullptr; }
  std::optional<MediaAsset> hostAsset(const std::string&) const override { return std::nullopt; }
  void addHostAsset(const MediaAsset&) override {}
  void addHostTranscript(const std::string&, std::shared_ptr<const Transcript>) override {}
  void insertHostItem(const LibraryDropItem&, std::optional<int64_t>,
                      std::optional<std::string>) override {}
  void showHostMessage(const std::string&, bool) override {}

 private:
  Container& container_;
  TimelineController& controller_;
  // A member because hostProjectId() returns a reference; it matches the project's id in Fixture.
  std::string projectId_ = "p1";
  std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

// A project of analysed sources with thumbnails, 200 imported stickers and
// the installed built-in ones, a two-clip reel and a container over them.
struct Fixture {
  fs::path dir;
  std::shared_ptr<AppDatabase> db;
  std::vector<MediaAsset> assets;
  // The container is given this object's address, so it is declared before the container and
  // destroyed after it.
  Messenger messenger;
  // Optional because the overrides it is built from exist only once the constructor has made the
  // database and tabs.
  std::optional<Container> container;
  std::unique_ptr<TimelineController> controller;
  std::unique_ptr<BenchHost> host;

  explicit Fixture(int count) {
    char pattern[] = "/tmp/bench-library-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the pattern is a writable array.
    dir = mkdtemp(pattern);
    const auto clip = dir / "clip.mp4";
    const auto thumb = dir / "thumb.jpg";
    // The clip is an empty file made by touch; only the thumbnail has content. With && a failed
    // ffmpeg also skips touch and gives a non-zero status, which aborts below.
    const std::string make =
        "ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=1 -frames:v 1 -y '" +
        thumb.string() + "' && touch '" + clip.string() + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    db = AppDatabase::open(dir / "t.sqlite");
    Project project{
        .id = "p1", .name = "Bench", .rootPath = dir.string(), .storageTarget = "local"};
    for (int i = 0; i < count; ++i) {
      // A separate copy per source gives every card its own path to load instead of one shared
      // picture.
      const auto own = dir / ("t" + std::to_string(i) + ".jpg");
      fs::copy_file(thumb, own);
      MediaAsset asset;
      // Starting at 1000 keeps the ids equally long, so text order equals number order: a1000,
      // a1001, up to a1499 for 500 sources.
      asset.id = "a" + std::to_string(1000 + i);
      asset.projectId = "p1";
      asset.sourceType = "local";
      asset.title = "Source " + std::to_string(i);
      asset.localPath = clip.string();
      asset.durationMs = 60'000;
      asset.width = 1920;
      asset.height = 1080;
      asset.hasAudio = true;
      asset.thumbnailPath = own.string();
      assets.push_back(asset);
    }
    db->run([&](DbSession& s) {
      s.insert(project);
      for (const auto& asset : assets) s.insert(asset);
    });

    auto stickers = std::make_shared<StickerLibrary>(
        dir / "stickers", fs::path(TANDREL_SOURCE_DIR) / "assets" / "stickers");
    stickers->installBundledStickers();
    fs::create_directories(stickers->importedDirectory());
    const auto picture = dir / "sticker.png";
    const std::string sticker =
        "ffmpeg -v error -f lavfi -i testsrc=size=256x256:rate=1 "
        "-frames:v 1 -y '" +
        picture.string() + "'";
    if (std::system(sticker.c_str()) != 0) std::abort();
    for (int i = 0; i < 200; ++i) {
      fs::copy_file(picture, stickers->importedDirectory() / ("s" + std::to_string(i) + ".png"));
    }

    LibraryTabs tabs;
    // The lambda holds its own shared_ptr, so the sticker library lives on after this constructor
    // returns. make_managed leaves deletion to the container the sticker panel is added to.
    tabs.stickerTab = [stickers](LibraryPanel& panel) -> Gtk::Widget* {
      return Gtk::make_managed<StickerPanel>(panel, stickers);
    };
    container.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(db),
        messengerProvider.overrideWithValue(&messenger),
        libraryTabsProvider.overrideWithValue(tabs),
    });
    Reel reel;
    reel.id = "r1";
    reel.projectId = "p1";
    // Both segments use the first source for 4 s. With no sources, as in the sticker benchmark,
    // the id falls back to "a" so that assets[0] is not read from an empty vector.
    reel.segments = SharedList<ReelSegment>(std::vector<ReelSegment>{
        {.id = "s1", .assetId = assets.empty() ? "a" : assets[0].id, .startMs = 0, .endMs = 4000},
        {.id = "s2", .assetId = assets.empty() ? "a" : assets[0].id, .startMs = 0, .endMs = 4000}});
    controller = std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                                      EditorSnapshot{reel, ReelComposition{}});
    host = std::make_unique<BenchHost>(*container, *controller);
  }
  ~Fixture() {
    // Users go before what they use: the host refers to the controller and the container, so it is
    // released first. The folder is deleted after all three.
    host.reset();
    controller.reset();
    container.reset();
    fs::remove_all(dir);
  }

  // A managed widget belongs to the container it is added to, so the caller must add it to a
  // window and not delete it. The two callbacks are stubs: one yields 0, the other ignores its
  // item.
  LibraryPanel* makePanel() {
    return Gtk::manage(new LibraryPanel(
        *container, *host, *controller, "p1", [] { return int64_t{0}; },
        [](const LibraryDropItem&) {}, nullptr, nullptr));
  }
};

// Runs the main loop until `done` holds after a painted frame.
template <class Pred>
void untilPainted(Gtk::Window& window, Pred done) {
  bool drawn = false;
  // Connected to run after the default handler, so done() sees what this frame's drawing changed.
  // A draw with done() still false is passed over and the wait goes on to the next one; returning
  // false lets drawing continue.
  auto connection = window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        if (done()) drawn = true;
        return false;
      },
      true);
  // Asks for a draw even when the window is already up to date; otherwise the loop could wait for
  // ever.
  window.queue_draw();
  while (!drawn) Gtk::Main::iteration(true);
  // The handler refers to locals of this function and must not outlive the call.
  connection.disconnect();
}

bool cardsWithThumbnails(LibraryMediaTab& tab) {
  // No tiles means not ready yet; without this check the loop below would succeed on an empty
  // grid.
  if (tab.grid().shownTiles().empty()) return false;
  for (const auto& [id, tile] : tab.grid().shownTiles()) {
    if (!static_cast<AssetCard*>(tile)->showsThumbnail()) return false;
  }
  return true;
}

void BM_MediaTabFirstFrame(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  double thumbnailsMs = 0;
  int cards = 0;
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(420, 900);
    // Taken before the panel is made, so thumbnails_ms includes the time to the first frame.
    // PauseTiming below does not stop this clock.
    const auto start = Clock::now();
    auto* panel = fixture.makePanel();
    window.add(*panel);
    window.show_all();
    untilPainted(window, [&] {
      return panel->mediaTab() != nullptr && !panel->mediaTab()->grid().shownTiles().empty();
    });
    state.PauseTiming();
    // Read before waiting for thumbnails, so cards made during that wait are left out. The counter
    // reports the last iteration's value.
    cards = panel->mediaTab()->grid().tilesMade();
    while (!cardsWithThumbnails(*panel->mediaTab())) Gtk::Main::iteration(true);
    thumbnailsMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    window.remove();
    settle();
    state.ResumeTiming();
  }
  state.counters["cards"] = cards;
  state.counters["thumbnails_ms"] =
      benchmark::Counter(thumbnailsMs, benchmark::Counter::kAvgIterations);
}

void BM_MediaOneRowChange(benchmark::State& state) {
  Fixture fixture(500);
  Gtk::Window window;
  window.set_default_size(420, 900);
  auto* panel = fixture.makePanel();
  window.add(*panel);
  window.show_all();
  // Every card in view must have its thumbnail before the baseline is taken, so that this loading
  // is not measured.
  while (panel->mediaTab() == nullptr || !cardsWithThumbnails(*panel->mediaTab())) {
    Gtk::Main::iteration(true);
  }
  settle();
  LibraryMediaTab& tab = *panel->mediaTab();
  const int before = tab.grid().tilesMade();
  MediaAsset changed = fixture.assets[1];
  int step = 0;
  for (auto _ : state) {
    // A new title each round, Renamed 1, Renamed 2 and so on, so the card's previous title cannot
    // end the wait.
    changed.title = "Renamed " + std::to_string(++step);
    fixture.db->run([&](DbSession& s) { s.upsert(changed); });
    // The card is looked up again on each pass and may be null. The wait ends only once the
    // changed source, the second one, has a card with the new title.
    while (tab.cardOf(changed.id) == nullptr ||
           tab.cardOf(changed.id)->asset().title != changed.title) {
      Gtk::Main::iteration(true);
    }
  }
  state.counters["rebuilt"] = tab.grid().tilesMade() - before;
}

std::vector<TransitionTile*> transitionTiles(LibraryPanel& panel) {
  std::vector<TransitionTile*> tiles;
  if (auto* list = panel.tileList(LibraryTab::transition)) {
    for (const auto& entry : list->entries()) {
      tiles.push_back(dynamic_cast<TransitionTile*>(entry.tile));
    }
  }
  return tiles;
}

void BM_TransitionsFirstFrame(benchmark::State& state) {
  Fixture fixture(12);
  for (auto _ : state) {
    // Building the panel and handling its opening events is paused, leaving the tab switch and its
    // first frame in the figure.
    state.PauseTiming();
    Gtk::Window window;
    window.set_default_size(420, 900);
    auto* panel = fixture.makePanel();
    window.add(*panel);
    window.show_all();
    settle();
    state.ResumeTiming();
    panel->showTab(LibraryTab::transition);
    untilPainted(window, [&] {
      const auto tiles = transitionTiles(*panel);
      return !tiles.empty() && tiles[0]->picture().framesPainted() > 0;
    });
    state.PauseTiming();
    window.remove();
    settle();
    state.ResumeTiming();
  }
}

void BM_HoveredTransitionFrame(benchmark::State& state) {
  Fixture fixture(12);
  Gtk::Window window;
  window.set_default_size(420, 900);
  auto* panel = fixture.makePanel();
  window.add(*panel);
  window.show_all();
  panel->showTab(LibraryTab::transition);
  // Fetched once, straight after showTab() and without running the main loop, so the tab must
  // build its tiles during that call.
  const auto tiles = transitionTiles(*panel);
  while (tiles[0]->picture().framesPainted() == 0) Gtk::Main::iteration(true);
  settle();
  std::vector<int> before;
  for (auto* tile : tiles) before.push_back(tile->picture().framesPainted());
  // Tile 4 plays, so the tab needs at least five tiles.
  TransitionPicture& playing = tiles[4]->picture();
  playing.play(true);
  double cpuMs = 0;
  int frames = 0;
  for (auto _ : state) {
    const int target = playing.framesPainted() + 1;
    // Thread CPU time excludes the blocked wait for the next frame and so measures only the work
    // done on this thread.
    const double cpu = threadCpuMs();
    while (playing.framesPainted() < target) Gtk::Main::iteration(true);
    cpuMs += threadCpuMs() - cpu;
    ++frames;
  }
  playing.play(false);
  int others = 0;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    if (i != 4) others += tiles[i]->picture().framesPainted() - before[i];
  }
  state.counters["cpu_ms_per_frame"] = frames > 0 ? cpuMs / frames : 0;
  state.counters["others_painted"] = others;
}

void BM_AdjustCommit(benchmark::State& state) {
  Fixture fixture(12);
  Gtk::Window window;
  window.set_default_size(420, 900);
  auto* panel = fixture.makePanel();
  window.add(*panel);
  window.show_all();
  panel->showTab(LibraryTab::adjust);
  settle();
  int paints = 0;
  bench::countPaints(window, &paints);
  TimelineController& controller = *fixture.controller;
  // Selected and settled before the loop, so the events the selection causes are not measured.
  controller.select(SelectedItem{SelectionKind::segment, "s1"});
  settle();
  double cpuMs = 0;
  int step = 0;
  for (auto _ : state) {
    SegmentSettings settings = controller.composition().segmentSettings("s1");
    // Cycles through 0.01 to 0.19 and then 0, so successive commits always differ.
    settings.brightness = (++step % 20) / 100.0;
    // Read before the commit, so the frame it causes counts towards the target.
    const int target = paints + 1;
    const double cpu = threadCpuMs();
    controller.commit(controller.composition().withSegmentSettings("s1", settings),
                      std::string("adjust-s1-brightness"));
    while (paints < target) Gtk::Main::iteration(true);
    cpuMs += threadCpuMs() - cpu;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

void BM_StickerTabFirstFrame(benchmark::State& state) {
  Fixture fixture(0);
  double picturesMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Gtk::Window window;
    window.set_default_size(420, 900);
    auto* panel = fixture.makePanel();
    window.add(*panel);
    window.show_all();
    settle();
    state.ResumeTiming();
    const auto start = Clock::now();
    panel->showTab(LibraryTab::sticker);
    auto* stickers = dynamic_cast<StickerPanel*>(panel->tabContent(LibraryTab::sticker));
    untilPainted(window, [&] { return stickers != nullptr && stickers->get_mapped(); });
    state.PauseTiming();
    // Pictures of the tiles in view, decoded off the main loop.
    auto shown = [&] {
      for (auto* tile : stickers->importedTiles()) {
        // Only imported stickers are checked; tiles not mapped or not visible in their parent do
        // not hold up the wait.
        if (tile->get_mapped() && tile->get_child_visible() && !tile->pictureShown()) return false;
      }
      return true;
    };
    while (!shown()) Gtk::Main::iteration(true);
    picturesMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    window.remove();
    settle();
    state.ResumeTiming();
  }
  state.counters["pictures_ms"] =
      benchmark::Counter(picturesMs, benchmark::Counter::kAvgIterations);
}

// Each argument reaches the benchmark as state.range(0), the number of sources.
TANDREL_WIDGET_BENCHMARK(BM_MediaTabFirstFrame, benchmark::kMillisecond)->Arg(12)->Arg(500);
TANDREL_WIDGET_BENCHMARK(BM_MediaOneRowChange, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_TransitionsFirstFrame, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_HoveredTransitionFrame, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_AdjustCommit, benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_StickerTabFirstFrame, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
