#pragma once

// The main of a benchmark program that measures widgets: GTK on the current
// display with the application theme and the source tree's assets.

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>

#include <cstdlib>

#include "controls/ui/app_theme.h"

// Five repetitions, reported as their aggregates.
#define TANDREL_WIDGET_BENCHMARK(fn, unit) \
  BENCHMARK(fn)->Unit(unit)->Repetitions(5)->ReportAggregatesOnly(true)

namespace tandrel::bench {

inline int runWidgetBenchmarks(int argc, char** argv) {
  setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
  auto kit = Gtk::Main(argc, argv);
  applyAppTheme();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tandrel::bench
