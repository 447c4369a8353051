// The AI studio's lists on the current X display (make bench runs it under
// Xvfb), over a fresh database:
// - RowModels/5000: the history rows' subtitles and the total of 5,000
//   generations rows (no display needed);
// - HistoryFirstFrame/N: from creating the history tab to the end of the
//   first frame drawn with its rows (the watched query answers on the
//   database thread), N rows;
// - ImageGridFirstFrame/N: the image page's first frame with its tiles,
//   N images whose pictures are decoded off the main loop.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_studio_models.h"
#include "ai/ui/generations_history_tab.h"
#include "ai/ui/image_generation_page.h"
#include "controls/ui/virtual_tile_grid.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace {

using namespace tandrel;
using Clock = std::chrono::steady_clock;

void settleStudio() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

std::vector<GenerationRow> sampleGenerations(int count, const std::filesystem::path& picture) {
  std::vector<GenerationRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    GenerationRow row;
    row.id = "g" + std::to_string(100000 + i);
    row.projectId = "p1";
    row.kind = picture.empty() ? (i % 3 == 0 ? "clips" : "text") : "image";
    row.model = "gemini-2.5-flash";
    row.prompt = "Buat materi posting untuk TikTok nomor " + std::to_string(i);
    row.inputTokens = 1200 + i;
    row.outputTokens = 300;
    row.costUsd = 0.0004 * (i % 7);
    row.createdAt = DateTime::fromSeconds(1'700'000'000 + i * 60);
    if (!picture.empty()) row.outputPath = picture.string();
    rows.push_back(row);
  }
  return rows;
}

// A database of N rows of project p1, and a window for the widget.
struct StudioFixture {
  StudioFixture(int count, bool images) {
    char pattern[] = "/tmp/bench-ai-history-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::path picture;
    if (images) {
      picture = dir / "picture.png";
      auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 1024, 1024);
      pixbuf->fill(0x3366ccff);
      pixbuf->save(picture.string(), "png");
    }
    auto db = AppDatabase::open(dir / "t.sqlite");
    project.id = "p1";
    project.name = "P";
    project.rootPath = dir.string();
    project.storageTarget = "local";
    const auto rows = sampleGenerations(count, picture);
    db->run([&](DbSession& s) {
      s.insert(project);
      for (const auto& row : rows) s.insert(row);
    });
    container = std::make_unique<Container>(std::vector<ProviderOverride>{
        databaseProvider.overrideWithValue(db),
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 800);
    window->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          VirtualTileGrid* grid = gridOf ? gridOf() : nullptr;
          drawn = grid != nullptr && !grid->shownTiles().empty();
          return false;
        },
        true);
  }
  ~StudioFixture() {
    window.reset();
    settleStudio();
    container.reset();
    std::filesystem::remove_all(dir);
  }
  void show(Gtk::Widget* widget) {
    window->add(*widget);
    window->show_all();
    while (!drawn) Gtk::Main::iteration(true);
  }

  std::filesystem::path dir;
  Project project;
  std::unique_ptr<Container> container;
  std::unique_ptr<Gtk::Window> window;
  std::function<VirtualTileGrid*()> gridOf;
  bool drawn = false;
};

void BM_RowModels(benchmark::State& state) {
  const auto rows = sampleGenerations(static_cast<int>(state.range(0)), {});
  const std::string tokens = currentTexts().tokensUnit();
  for (auto _ : state) {
    std::size_t length = 0;
    for (const auto& row : rows) length += historyRowModel(row, tokens).subtitle.size();
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(historyTotal(rows));
  }
}

void BM_HistoryFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    StudioFixture fixture(static_cast<int>(state.range(0)), false);
    const auto start = Clock::now();
    auto* tab = Gtk::make_managed<GenerationsHistoryTab>(*fixture.container, "p1");
    // The list exists once the first rows arrive.
    fixture.gridOf = [tab] { return tab->list(); };
    fixture.show(tab);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_ImageGridFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    StudioFixture fixture(static_cast<int>(state.range(0)), true);
    const auto start = Clock::now();
    auto* page = Gtk::make_managed<ImageGenerationPage>(*fixture.container, fixture.project);
    fixture.gridOf = [page] { return &page->grid(); };
    fixture.show(page);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(BM_RowModels)->Arg(5000)->Unit(benchmark::kMillisecond);
TANDREL_WIDGET_BENCHMARK(BM_HistoryFirstFrame, benchmark::kMillisecond)
    ->Arg(10)
    ->Arg(5000)
    ->UseManualTime();
TANDREL_WIDGET_BENCHMARK(BM_ImageGridFirstFrame, benchmark::kMillisecond)
    ->Arg(12)
    ->Arg(200)
    ->UseManualTime();

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
