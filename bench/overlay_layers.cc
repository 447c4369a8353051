// Composites per second of a 1080 × 1920 canvas (offscreen, llvmpipe on
// machines without a GPU) with a 1080p main video and two 720p overlay clips
// as the compositor builds their layers, from still textures: plain
// (argument 0), or the first keyed and the second masked by a turned
// ellipse (1).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

#include "bench_main.h"
#include "gl_still_texture.h"

#include "core/db/row_records.h"
#include "preview/preview_compositor.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"
#include "preview/video_output.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

unsigned patternTexture(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const size_t x = i / 4 % width;
    // A green screen on the left half, a pattern on the right.
    rgba[i] = x < size_t(width) / 2 ? 0 : static_cast<std::uint8_t>(x % 251);
    rgba[i + 1] = x < size_t(width) / 2 ? 255 : static_cast<std::uint8_t>(i / 4 / width % 241);
    rgba[i + 2] = x < size_t(width) / 2 ? 0 : 90;
    rgba[i + 3] = 255;
  }
  return uploadTexture(width, height, rgba);
}

VideoClip overlayClip(const char* id, double y) {
  VideoClip clip;
  clip.id = id;
  clip.assetId = "a";
  clip.duration = 5000;
  clip.y = y;
  clip.width = 0.6;
  return clip;
}

void BM_OverlayLayers(benchmark::State& state) {
  setenv("TANDREL_ASSETS_DIR", TANDREL_BUNDLE_DIR "/data/assets", 0);
  OffscreenGl gl(kWidth, kHeight);
  VideoOutput main(nullptr);
  VideoOutput first(nullptr);
  VideoOutput second(nullptr);
  const SceneVideoTexture mainTexture{patternTexture(1920, 1080), 1920, 1080};
  const SceneVideoTexture overlayTexture{patternTexture(1280, 720), 1280, 720};
  SceneRenderer renderer;
  renderer.videoTexture = [&](VideoOutput* output) {
    return output == &main ? mainTexture : overlayTexture;
  };
  MediaAssetMap assets;
  assets["a"].width = 1280;
  assets["a"].height = 720;
  PreviewCompositor compositor;
  compositor.assets = &assets;
  compositor.timeMs = 1000;
  compositor.layerPlayers = [&](const std::string& id) { return id == "first" ? &first : &second; };
  VideoClip keyed = overlayClip("first", 0.3);
  VideoClip masked = overlayClip("second", 0.7);
  if (state.range(0) == 1) {
    keyed.chromaKey = ChromaKey{};
    masked.mask = PowerWindow{MaskShape::ellipse, 0.5, 0.5, 0.8, 0.8, 0, 0.05, false};
    masked.rotation = 12;
  }
  const EffectContext build{.timeMs = 1000, .canvas = {kWidth, kHeight}, .outputWidth = kWidth};
  const auto scene = sceneNode(StackNode{{
      sceneNode(VideoNode{.output = &main, .box = {0, 0, kWidth, kHeight}, .fit = VideoFit::cover}),
      compositor.videoClipLayer(keyed, build),
      compositor.videoClipLayer(masked, build),
  }});
  for (auto _ : state) {
    renderer.draw(scene, gl.framebuffer(), kWidth, kHeight, 1);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverlayLayers)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();

}  // namespace
}  // namespace tandrel

TANDREL_BENCHMARK_MAIN()
