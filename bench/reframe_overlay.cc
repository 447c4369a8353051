// The reframe overlay the clipping screen redraws on every change of player
// position: the geometry and each darkening painter into a 1080x608 image
// surface (the overlay shares a 16 ms frame with the video; aim: at most
// 0.5 ms a draw).
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "clipper/clipper_reframe.h"
#include "clipper/ui/crop_overlay_view.h"
#include "fx/reframe_overlay.h"
#include "fx/ui/reframe_dim_painter.h"
#include "l10n/app_localizations.h"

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

// One position update of the clipping screen's overlay over a 1280 x 720
// video: the overlay chosen with the plan sampled once, then the frame, the
// darkened outside and the badge painted (the player updates about every
// 33 ms while playing; aim: at most 1 ms).
void BM_ClipperPositionUpdate(benchmark::State& state) {
  constexpr int kVideoWidth = 1280;
  constexpr int kVideoHeight = 720;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kVideoWidth, kVideoHeight);
  auto cr = Cairo::Context::create(surface);
  const auto texts = AppLocalizations::forLocale("en");
  MediaAsset source;
  source.id = "a";
  source.width = 1920;
  source.height = 1080;
  Reel reel;
  reel.id = "r";
  reel.reframe = ReframeMode::autoFace;
  const ReelSegment segment{.id = "s", .assetId = "a", .startMs = 0, .endMs = 60000};
  reel = reel.withSegments({segment});
  std::vector<CropKeyframe> keys;
  for (int64_t t = 0; t <= 60000; t += 200)
    keys.push_back({t, 0.3 + 0.4 * double(t % 4000) / 4000});
  const AutoReframeKeys plan = {{"s", SharedList<CropKeyframe>(std::move(keys))}};
  int64_t t = 0;
  for (auto _ : state) {
    const auto overlay = buildCropOverlay(reel, &source, &segment, plan, {}, t % 60000);
    ReframePreview::Props props;
    props.sourceWidth = 1920;
    props.sourceHeight = 1080;
    props.mode = reel.reframe;
    props.x = overlay->x;
    props.y = overlay->y;
    props.label = cropFrameLabelText(overlay->label, reel.aspectRatio, texts);
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->paint();
    cr->set_operator(Cairo::OPERATOR_OVER);
    paintReframeFrame(cr, kVideoWidth, kVideoHeight, props, *props.label);
    surface->flush();
    t += 33;
  }
}
BENCHMARK(BM_ClipperPositionUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
