// Frames per second of one main-sequence segment as the preview draws it,
// offscreen (EGL without a window; llvmpipe on machines without a GPU) on a
// 1080 × 1920 canvas from a 1920 × 1080 still texture: the scene is built
// and drawn for every frame, as the editor does while playing.
// Argument 0: the plain centred crop; 1: fitted over a blurred fill (blur
// 45); 2: that fill with levels, the colour matrix, tone, sharpening and
// beautify over four faces.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "gl_still_texture.h"
#include "null_reel_store.h"

#include "core/db/row_records.h"
#include "preview/preview_compositor.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"
#include "preview/video_output.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

constexpr int kCanvasWidth = 1080;
constexpr int kCanvasHeight = 1920;

SegmentSettings finishedSettings() {
  SegmentSettings s;
  s.levels = std::vector<double>{0.05, 0.95, 0.02, 0.98, 0, 1};
  s.brightness = 0.05;
  s.contrast = 1.1;
  s.saturation = 1.2;
  s.shadows = 0.2;
  s.highlights = -0.1;
  s.sharpen = 0.6;
  s.beauty = BeautySettings{.smooth = 60, .brighten = 30, .shine = 20};
  return s;
}

FaceTrackSet fourFaces() {
  FaceTrackSet faces{.frameWidth = 1920, .frameHeight = 1080, .medianFaceHeight = 0.2};
  for (const double x : {0.2, 0.4, 0.6, 0.8}) {
    faces.tracks.push_back({{{0, {x, 0.45, 0.06, 0.1}}, {10'000, {x + 0.05, 0.5, 0.06, 0.1}}}});
  }
  return faces;
}

void BM_SegmentFrame(benchmark::State& state) {
  setenv("TANDREL_ASSETS_DIR", TANDREL_BUNDLE_DIR "/data/assets", 0);
  OffscreenGl gl(kCanvasWidth, kCanvasHeight);
  Reel reel;
  reel.id = "reel";
  reel.reframe = state.range(0) == 0 ? ReframeMode::center : ReframeMode::fitBlur;
  reel.segments = {ReelSegment{.id = "s", .assetId = "asset", .startMs = 0, .endMs = 10'000}};
  ReelComposition composition;
  if (state.range(0) == 2) {
    composition.settingsBySegment =
        std::map<std::string, SegmentSettings>{{"s", finishedSettings()}};
  }
  TimelineController controller(std::make_shared<NullReelStore>(),
                                EditorSnapshot{std::move(reel), std::move(composition)});
  MediaAsset asset;
  asset.id = "asset";
  asset.width = 1920;
  asset.height = 1080;
  const MediaAssetMap assets{{"asset", asset}};
  const FaceTracks faces{{"s", fourFaces()}};

  VideoOutput output(nullptr);
  const SceneVideoTexture texture{stillTexture(1920, 1080), 1920, 1080};
  SceneRenderer renderer;
  renderer.videoTexture = [&](VideoOutput*) { return texture; };
  PreviewCompositor compositor;
  compositor.controller = &controller;
  compositor.mainVideoOutput = &output;
  compositor.assets = &assets;
  compositor.faceTracks = &faces;
  int64_t frame = 0;
  for (auto _ : state) {
    compositor.timeMs = 2000 + frame++ * 33 % 6000;
    const SceneNodePtr scene = compositor.build({kCanvasWidth, kCanvasHeight});
    renderer.draw(scene, gl.framebuffer(), kCanvasWidth, kCanvasHeight, 1);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SegmentFrame)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

}  // namespace
}  // namespace tandrel

TANDREL_BENCHMARK_MAIN()
