// Twenty transition tiles of the library side by side in rows of four, as in
// its transitions tab, on the current X display (make bench runs it under
// Xvfb). The pointer rests on one tile, whose picture loops on the frame
// clock; each iteration is one of its frames until painted. The CPU column
// is the cost of a frame; "other_tiles_painted" counts frames the other
// nineteen tiles drew meanwhile (none is expected: only the hovered tile
// animates).
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>
#include <gtkmm.h>

#include <vector>

#include "editor/ui/library/library_tile.h"
#include "editor/ui/library/transition_tile.h"
#include "gtk_bench_main.h"
#include "timeline/timeline_enums.h"

namespace {

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

void BM_HoveredTransitionTileFrame(benchmark::State& state) {
  using namespace tandrel;
  Gtk::Window window;
  window.set_default_size(520, 900);
  auto* grid = Gtk::manage(new Gtk::Grid());
  grid->set_row_spacing(8);
  grid->set_column_spacing(8);
  std::vector<TransitionTile*> tiles;
  const std::vector<TransitionType> kinds = {TransitionType::fade, TransitionType::circleOpen,
                                             TransitionType::slideLeft, TransitionType::zoomIn};
  for (int i = 0; i < 20; ++i) {
    auto* tile = Gtk::manage(
        new TransitionTile(kinds[i % kinds.size()], LibraryTile::Actions{{}, [] {}, {}}));
    tile->set_size_request(116, -1);
    grid->attach(*tile, i % 4, i / 4);
    tiles.push_back(tile);
  }
  window.add(*grid);
  window.show_all();
  settle();

  // The pointer enters the first tile.
  TransitionTile& hovered = *tiles.front();
  GdkEvent* enter = gdk_event_new(GDK_ENTER_NOTIFY);
  enter->crossing.window = GDK_WINDOW(g_object_ref(hovered.get_window()->gobj()));
  enter->crossing.detail = GDK_NOTIFY_NONLINEAR;
  enter->crossing.mode = GDK_CROSSING_NORMAL;
  gtk_widget_event(GTK_WIDGET(hovered.gobj()), enter);
  gdk_event_free(enter);
  settle();

  std::vector<int> painted;
  for (TransitionTile* tile : tiles) painted.push_back(tile->picture().framesPainted());
  for (auto _ : state) {
    const int target = hovered.picture().framesPainted() + 1;
    while (hovered.picture().framesPainted() < target) Gtk::Main::iteration(true);
  }
  int others = 0;
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    others += tiles[i]->picture().framesPainted() - painted[i];
  }
  state.counters["other_tiles_painted"] = others;
  window.remove();
}

TANDREL_WIDGET_BENCHMARK(BM_HoveredTransitionTileFrame, benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
