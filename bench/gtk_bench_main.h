#pragma once

// The main of a benchmark program that measures widgets: GTK on the current
// display with the application theme and the source tree's assets.

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <cstdlib>

#include "bench_main.h"
#include "controls/ui/app_theme.h"

// Five repetitions, reported as their aggregates.
#define TANDREL_WIDGET_BENCHMARK(fn, unit) \
  BENCHMARK(fn)->Unit(unit)->Repetitions(5)->ReportAggregatesOnly(true)

namespace tandrel::bench {

// Counts the frames the widget's toplevel paints into *paints (after-paint
// of its frame clock). The widget must be realized.
inline void countPaints(Gtk::Widget& widget, int* paints) {
  g_signal_connect(gtk_widget_get_frame_clock(widget.gobj()), "after-paint",
                   G_CALLBACK(+[](GdkFrameClock*, gpointer p) { ++*static_cast<int*>(p); }),
                   paints);
}

inline int runWidgetBenchmarks(int argc, char** argv) {
  setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
  auto kit = Gtk::Main(argc, argv);
  applyAppTheme();
  return runBenchmarks(argc, argv);
}

}  // namespace tandrel::bench
