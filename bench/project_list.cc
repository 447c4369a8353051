// The project list on the current X display (make bench runs it under Xvfb),
// in a 1360 × 860 window over a fresh database of N projects:
// - FirstFrame/N: from creating the screen to the end of the first frame
//   drawn with the grid (the watched query answers on the database thread);
// - ScrollStep: the grid scrolled by 200 px and laid out (500 projects);
// - QueryKeystroke: one keystroke in the search field (500 projects);
// - Emission: a new list in which one project's updated_at changed,
//   filtered, sorted and handed to the grid (500 projects).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/project_list.h"
#include "app/ui/project_grid.h"
#include "app/ui/project_list_screen.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/shell_providers.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

void settleList() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

std::vector<Project> sampleProjects(int count) {
  std::vector<Project> projects;
  for (int i = 0; i < count; ++i) {
    Project p;
    p.id = "p" + std::to_string(100000 + i);
    p.name = "Project " + std::to_string(i) + (i % 3 == 0 ? " trip" : " talk");
    p.rootPath = "/home/user/Videos/Quorvel/" + p.name;
    p.storageTarget = "local";
    p.createdAt = DateTime::fromSeconds(1'700'000'000 + i * 60);
    p.updatedAt = DateTime::fromSeconds(1'700'000'000 + i * 97);
    projects.push_back(p);
  }
  return projects;
}

// A data folder with a database of N projects, and the screen in a window.
struct ListFixture {
  explicit ListFixture(int count) {
    char pattern[] = "/tmp/bench-projects-XXXXXX";
    dir = mkdtemp(pattern);
    auto db = AppDatabase::open(dir / "t.sqlite");
    const auto projects = sampleProjects(count);
    db->run([&](DbSession& s) {
      for (const auto& p : projects) s.insert(p);
    });
    container = std::make_unique<Container>(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir, dir / "work")),
        databaseProvider.overrideWithValue(db),
        initialSettingsProvider.overrideWithValue(
            std::map<std::string, std::string>{{"locale", "en"}}),
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1360, 860);
    setScopeTexts(*window, AppLocalizations::forLocale("en"));
    window->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          drawnWithGrid = screen && screen->grid() && !screen->grid()->shownCards().empty();
          return false;
        },
        true);
  }
  ~ListFixture() {
    window.reset();
    settleList();
    container.reset();
    std::filesystem::remove_all(dir);
  }
  void build() {
    screen = Gtk::make_managed<ProjectListScreen>(*container, [](const std::string&) {});
    window->add(*screen);
    window->show_all();
    while (!drawnWithGrid) Gtk::Main::iteration(true);
  }

  std::filesystem::path dir;
  std::unique_ptr<Container> container;
  std::unique_ptr<Gtk::Window> window;
  ProjectListScreen* screen = nullptr;
  bool drawnWithGrid = false;
};

void BM_FirstFrame(benchmark::State& state) {
  // Manual time: making the database and tearing down are not counted.
  for (auto _ : state) {
    ListFixture fixture(static_cast<int>(state.range(0)));
    const auto start = Clock::now();
    fixture.build();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_ScrollStep(benchmark::State& state) {
  ListFixture fixture(500);
  fixture.build();
  settleList();
  auto adjustment = fixture.screen->grid()->get_vadjustment();
  double direction = 200;
  for (auto _ : state) {
    const auto start = Clock::now();
    double next = adjustment->get_value() + direction;
    if (next > adjustment->get_upper() - adjustment->get_page_size() || next < 0) {
      direction = -direction;
      next = adjustment->get_value() + direction;
    }
    adjustment->set_value(next);
    settleList();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_QueryKeystroke(benchmark::State& state) {
  ListFixture fixture(500);
  fixture.build();
  settleList();
  const std::vector<std::string> strokes{"t", "tr", "tri", "trip", "tri", "tr", "t", ""};
  std::size_t stroke = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    fixture.screen->setQuery(strokes[stroke++ % strokes.size()]);
    settleList();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_Emission(benchmark::State& state) {
  ListFixture fixture(500);
  fixture.build();
  settleList();
  auto projects = sampleProjects(500);
  int64_t tick = 2'000'000'000;
  for (auto _ : state) {
    projects[250].updatedAt = DateTime::fromSeconds(++tick);
    const auto start = Clock::now();
    fixture.screen->grid()->setProjects(
        filterAndSortProjects(projects, fixture.screen->query(), fixture.screen->sort()));
    settleList();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

}  // namespace

TANDREL_WIDGET_BENCHMARK(BM_FirstFrame, benchmark::kMillisecond)
    ->Arg(24)
    ->Arg(500)
    ->UseManualTime();
TANDREL_WIDGET_BENCHMARK(BM_ScrollStep, benchmark::kMicrosecond)->UseManualTime();
TANDREL_WIDGET_BENCHMARK(BM_QueryKeystroke, benchmark::kMicrosecond)->UseManualTime();
TANDREL_WIDGET_BENCHMARK(BM_Emission, benchmark::kMicrosecond)->UseManualTime();

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
