// One repaint of the clipping screen's source strip (image surface, one
// core): a 900 x 118 strip of a two-hour source with 360,000 peaks (50 a
// second), 50 segments and a 40-frame filmstrip. Zoom 1 shows the whole
// source; the second case zooms to a few minutes around the middle.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "clipper/ui/source_strip_painter.h"

namespace tandrel {
namespace {

constexpr int kStripWidth = 900;
constexpr int kStripHeight = 118;
constexpr int64_t kTwoHoursMs = 2 * 3600 * 1000;

void BM_SourceStripRepaint(benchmark::State& state) {
  WaveformData waveform;
  waveform.peaks.resize(std::size_t(kTwoHoursMs / 1000 * 50));
  for (std::size_t i = 0; i < waveform.peaks.size(); ++i) {
    waveform.peaks[i] = uint8_t((i * 37) % 256);
  }
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 50; ++i) {
    ReelSegment segment;
    segment.id = "s" + std::to_string(i);
    segment.assetId = "a";
    segment.type = i == 0 ? SegmentType::hook : SegmentType::clip;
    segment.startMs = int64_t(i) * 140'000;
    segment.endMs = segment.startMs + 30'000;
    segments.push_back(std::move(segment));
  }
  auto filmstrip = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40 * 72, 40);
  {
    auto cr = Cairo::Context::create(filmstrip);
    cr->set_source_rgb(0.3, 0.5, 0.7);
    cr->paint();
  }
  const double zoom = double(state.range(0));
  SourceStripPainter::Inputs in;
  in.viewSpanMs = std::max<int64_t>(int64_t(double(kTwoHoursMs) / zoom), 1000);
  in.viewStartMs = (kTwoHoursMs - in.viewSpanMs) / 2;
  in.durationMs = kTwoHoursMs;
  in.playheadMs = kTwoHoursMs / 2;
  in.segments = &segments;
  in.selectedId = "s25";
  in.markIn = kTwoHoursMs / 2 - 60'000;
  in.markOut = kTwoHoursMs / 2 + 60'000;
  in.waveform = &waveform;
  in.filmstrip = filmstrip;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kStripWidth, kStripHeight);
  auto cr = Cairo::Context::create(surface);
  for (auto _ : state) {
    // A new painter per position, as the strip makes one per paint.
    in.playheadMs += 33;
    SourceStripPainter(in).paint(cr, kStripWidth, kStripHeight);
    surface->flush();
  }
}
BENCHMARK(BM_SourceStripRepaint)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
