// The posting schedule's calendar on the current X display (make bench runs
// it under Xvfb):
// - MonthFirstFrame/N: a month grid with N schedules in its month, from
//   creating the grid to the end of its first frame in a 1100 × 760 window
//   (N = 0 is the grid alone);
// - FilterAndGroup: 5,000 entries filtered and grouped into local days;
// - OneChangedRow: a new list in which one schedule's status changed handed
//   to a shown month grid (counter: cells rebuilt per emission).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "account/schedule_calendar.h"
#include "account/ui/schedule_calendar_views.h"
#include "core/schedule_repository.h"
#include "gtk_bench_main.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"

namespace {

using namespace tandrel;
using namespace std::chrono;

constexpr CalendarDate kAnchor{2027y, January, 15d};

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// count entries from the first of January 2027 (UTC), spread over days
// apart by step minutes.
std::vector<ScheduleEntry> entries(int count, int stepMinutes) {
  const std::string platforms[] = {"tiktok", "instagram", "youtube", "other"};
  const std::string statuses[] = {"scheduled", "reminded", "due", "done", "skipped"};
  std::vector<ScheduleEntry> out;
  const auto start = sys_days(2027y / January / 1d).time_since_epoch();
  for (int i = 0; i < count; ++i) {
    ScheduleEntry entry;
    entry.reel.id = "r" + std::to_string(i % 40);
    entry.reel.title = "Reel number " + std::to_string(i % 40);
    entry.schedule.id = "s" + std::to_string(i);
    entry.schedule.reelId = entry.reel.id;
    entry.schedule.platform = platforms[i % 4];
    entry.schedule.status = statuses[i % 5];
    entry.schedule.scheduledAt =
        DateTime{duration_cast<microseconds>(start + minutes(i * stepMinutes)), true};
    out.push_back(std::move(entry));
  }
  return out;
}

struct Shown {
  Shown() {
    window.set_default_size(1100, 760);
    setScopeTexts(window, AppLocalizations::forLocale("en"));
  }
  Gtk::Window window;
};

void MonthFirstFrame(benchmark::State& state) {
  // Within January: 500 are one every 89 minutes.
  const auto month = entries(int(state.range(0)), 89);
  for (auto _ : state) {
    // The window is up before the grid is made: only the view is measured.
    Shown shown;
    shown.window.show_all();
    settle();
    bool drawn = false;
    shown.window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = true;
          return false;
        },
        true);
    const auto begin = steady_clock::now();
    auto* grid = Gtk::make_managed<MonthGrid>(kAnchor, month, ScheduleFilter{}, CalendarActions{},
                                              kAnchor, "en_US");
    shown.window.add(*grid);
    grid->show_all();
    while (!drawn) Gtk::Main::iteration(true);
    settle();
    state.SetIterationTime(duration<double>(steady_clock::now() - begin).count());
  }
}
TANDREL_WIDGET_BENCHMARK(MonthFirstFrame, benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(500)
    ->UseManualTime();

void FilterAndGroup(benchmark::State& state) {
  const auto all = entries(5000, 53);
  ScheduleFilter filter;
  filter.visiblePlatforms.erase(SchedulePlatform::other);
  filter.showFinished = false;
  for (auto _ : state) {
    auto days = groupEntriesByDay(all, &filter);
    benchmark::DoNotOptimize(days);
  }
}
TANDREL_WIDGET_BENCHMARK(FilterAndGroup, benchmark::kMicrosecond);

void OneChangedRow(benchmark::State& state) {
  auto month = entries(500, 89);
  Shown shown;
  auto* grid = Gtk::make_managed<MonthGrid>(kAnchor, month, ScheduleFilter{}, CalendarActions{},
                                            kAnchor, "en_US");
  shown.window.add(*grid);
  shown.window.show_all();
  settle();
  int emissions = 0;
  const int builtBefore = grid->cellsBuilt();
  for (auto _ : state) {
    auto& status = month[250].schedule.status;
    status = status == "done" ? "due" : "done";
    grid->setEntries(month);
    settle();
    ++emissions;
  }
  state.counters["cells_rebuilt"] = double(grid->cellsBuilt() - builtBefore) / emissions;
}
TANDREL_WIDGET_BENCHMARK(OneChangedRow, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
