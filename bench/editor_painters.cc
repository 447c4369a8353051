// The timeline's ruler and waveform painters over one screen of a long
// timeline (image surfaces, one core), and the source strip's work for one
// player position besides its painter.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "editor/ui/ruler_painter.h"
#include "editor/ui/source_range_strip_view.h"
#include "editor/ui/waveform_strip_painter.h"
#include "gtk_bench_main.h"

namespace tandrel {
namespace {

constexpr int kShownWidth = 1920;
constexpr int kRulerHeight = 200;
constexpr double kHourSeconds = 3600;

// The ruler of a one-hour timeline at the scale (px/s, first argument),
// showing 1920 px from the middle of the content: ticks, labels and four
// lane separators; with the second argument 1 also the in and out marks,
// the marked range over the whole span and a marker every minute.
void BM_RulerSpan(benchmark::State& state) {
  const double pixelsPerSecond = double(state.range(0));
  const double contentWidth = kHourSeconds * pixelsPerSecond;
  RulerPainter::Inputs in;
  in.pixelsPerSecond = pixelsPerSecond;
  in.laneHeights = {56, 56, 40, 40};
  if (state.range(1) == 1) {
    std::vector<int64_t> markers;
    for (int64_t ms = 0; ms < 3600000; ms += 60000) markers.push_back(ms);
    in.markers = std::make_shared<const std::vector<int64_t>>(std::move(markers));
    in.markedRange = std::pair<int64_t, int64_t>{600000, 2400000};
    in.markIn = 600000;
    in.markOut = 2400000;
  }
  const RulerPainter ruler(in);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kShownWidth, kRulerHeight);
  auto cr = Cairo::Context::create(surface);
  const double x0 = std::max(0.0, contentWidth / 2 - kShownWidth / 2.0);
  cr->translate(-x0, 0);
  for (auto _ : state) {
    ruler.paint(cr, contentWidth, kRulerHeight, {x0, x0 + kShownWidth});
    surface->flush();
  }
  state.counters["labels"] =
      kShownWidth / (RulerPainter::tickStepSeconds(pixelsPerSecond) * pixelsPerSecond);
}
BENCHMARK(BM_RulerSpan)
    ->ArgsProduct({{2, 120, 300}, {0, 1}})
    ->ArgNames({"px_per_s", "marks"})
    ->Unit(benchmark::kMillisecond);

// A 1920-px tile of 960 bars, each reading 100 peaks.
void BM_WaveformTile(benchmark::State& state) {
  std::vector<uint8_t> peaks(size_t{960} * 100);
  for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = uint8_t(i * 2654435761U >> 24);
  const WaveformStripPainter painter(
      {.waveform = std::make_shared<const WaveformData>(WaveformData{50, std::move(peaks)}),
       .sourceOffsetMs = 0,
       .msPerPixel = 1000},
      rgbHex(0x7FD0FF), false);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kShownWidth, 48);
  auto cr = Cairo::Context::create(surface);
  for (auto _ : state) {
    painter.paint(cr, kShownWidth, 48);
    surface->flush();
  }
}
BENCHMARK(BM_WaveformTile)->Unit(benchmark::kMillisecond);

// One position of the player reaching a zoomed strip, shown in a window,
// that follows it: the strip's own work up to the queued repaint of its
// area (the painter is not run here).
void BM_StripPositionUpdate(benchmark::State& state) {
  Gtk::Window window;
  auto* shown =
      Gtk::make_managed<SourceRangeStripView>(SourceRangeStrip::Actions{}, SourceStripPaint{});
  window.add(*shown);
  window.set_default_size(1280, 200);
  window.show_all();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  SourceRangeStripView& view = *shown;
  view.setSourceLength(3600000);
  view.setSegments({});
  view.zoomTo(50);
  ValueNotifier<int64_t> position(0);
  view.setPosition(&position);
  int64_t ms = 0;
  for (auto _ : state) {
    ms = (ms + 33) % 3600000;
    position.set(ms);
  }
}
TANDREL_WIDGET_BENCHMARK(BM_StripPositionUpdate, benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

int main(int argc, char** argv) { return tandrel::bench::runWidgetBenchmarks(argc, argv); }
