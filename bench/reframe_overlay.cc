// The reframe overlay the clipping screen redraws on every change of player
// position: the geometry and each darkening painter into a 1080x608 image
// surface (the overlay shares a 16 ms frame with the video; aim: at most
// 0.5 ms a draw).
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "fx/reframe_overlay.h"
#include "fx/ui/reframe_dim_painter.h"

namespace tandrel {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 608;
const OverlayRect kBox{0, 0, kWidth, kHeight};

SplitScreenLayout moving() {
  SplitScreenLayout layout;
  layout.ranges = {{0, 60000}};
  layout.top.keyframes = {{0, 0.1}, {30000, 0.4}, {60000, 0.2}};
  layout.bottom.keyframes = {{0, 0.9}, {30000, 0.5}, {60000, 0.7}};
  return layout;
}

void BM_CropOverlay(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  int64_t t = 0;
  for (auto _ : state) {
    const double x = double(t % 1000) / 1000;
    const auto geometry = cropOverlayGeometry(kBox, 1920, 1080, ReelAspect::portrait9x16,
                                              ReframeMode::autoFace, x, 0.5);
    ReframeDimPainter{geometry->picture, *geometry->window}.paint(cr);
    surface->flush();
    t += 33;
  }
}
BENCHMARK(BM_CropOverlay)->Unit(benchmark::kMicrosecond);

void BM_SplitOverlay(benchmark::State& state) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  const SplitScreenLayout layout = moving();
  int64_t t = 0;
  for (auto _ : state) {
    const auto geometry =
        splitOverlayGeometry(kBox, 1920, 1080, ReelAspect::portrait9x16, layout, t % 60000);
    SplitDimPainter{geometry->picture, geometry->panels}.paint(cr);
    surface->flush();
    t += 33;
  }
}
BENCHMARK(BM_SplitOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
