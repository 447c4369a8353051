// Frames of the introduction screen, drawn with Cairo into image surfaces on
// the current X display (make bench runs it under Xvfb).
// - IntroStepFrame/<step>: one frame in which only the step illustration
//   moves: the cached backdrop copied into the 440 × 300 card region, then
//   the illustration drawn over it.
// - BackdropRender/<width>: a full render of the backdrop, which the cache
//   keeps to at most ten a second.
// - BackdropCachedCopy: the whole cached backdrop copied, as after a resize
//   or an exposure of the full window.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm.h>

#include <memory>

#include "app/illustration_painters.h"
#include "app/ui/brand_backdrop.h"
#include "app/ui/illustration_for_step.h"
#include "app/ui/stage_illustration.h"
#include "controls/ui/app_theme.h"

namespace {

constexpr int kWindowWidth = 1360;
constexpr int kWindowHeight = 860;

Cairo::RefPtr<Cairo::ImageSurface> renderedBackdrop(int width, int height) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  tandrel::paintBackdrop(Cairo::Context::create(surface), width, height, {0.3});
  return surface;
}

void IntroStepFrame(benchmark::State& state) {
  const auto backdrop = renderedBackdrop(kWindowWidth, kWindowHeight);
  auto target = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWindowWidth, kWindowHeight);
  std::unique_ptr<tandrel::StageIllustration> stage(
      tandrel::illustrationForStep(static_cast<int>(state.range(0)), 0));
  const double cardX = (kWindowWidth - 440) / 2.0;
  const double cardY = 300;
  double v = 0;
  for (auto _ : state) {
    v += 1.0 / 240;  // one 60 Hz frame of the 4-second cycle
    if (v >= 1) v -= 1;
    stage->setValue(v);
    auto cr = Cairo::Context::create(target);
    cr->rectangle(cardX, cardY, 440, 300);
    cr->clip();
    cr->set_source(backdrop, 0, 0);
    cr->paint();
    cr->translate(cardX, cardY);
    stage->paint(cr, 440, 300);
    target->flush();
    benchmark::DoNotOptimize(target->get_data());
  }
}
BENCHMARK(IntroStepFrame)
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BackdropRender(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = width * kWindowHeight / kWindowWidth;
  auto target = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  double v = 0;
  for (auto _ : state) {
    v += 0.1 / 24;
    tandrel::paintBackdrop(Cairo::Context::create(target), width, height, {v});
    target->flush();
    benchmark::DoNotOptimize(target->get_data());
  }
}
BENCHMARK(BackdropRender)
    ->Arg(kWindowWidth)
    ->Arg(2LL * kWindowWidth)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BackdropCachedCopy(benchmark::State& state) {
  const auto backdrop = renderedBackdrop(kWindowWidth, kWindowHeight);
  auto target = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    auto cr = Cairo::Context::create(target);
    cr->set_source(backdrop, 0, 0);
    cr->paint();
    target->flush();
    benchmark::DoNotOptimize(target->get_data());
  }
}
BENCHMARK(BackdropCachedCopy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
  auto kit = Gtk::Main(argc, argv);
  tandrel::applyAppTheme();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
