// Composites per second of the OpenGL preview renderer, offscreen (EGL
// without a window; llvmpipe on machines without a GPU): a 1080 × 1920
// canvas with a 1080p main video cover-cropped through the tone shader and
// two 720p overlays, from still textures (plain and under a glitch and a
// blur effect) and from three players decoding as fast as they can.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_wait.h"
#include "core/main_loop.h"
#include "gl_still_texture.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/node_grade_preview.h"
#include "preview/preview_compositor.h"
#include "preview/shader_views.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"
#include "preview/ui/video_textures.h"
#include "preview/video_output.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

// Times SceneRenderer::draw into an offscreen framebuffer for several scene trees. Most benchmarks
// use StillReel, whose textures never change, so they measure compositing alone; the last one
// feeds the same layout from three playing MpvMediaPlayers. A scene names its videos by
// VideoOutput pointer, and the renderer asks its videoTexture callback for the texture behind each
// pointer. Each benchmark creates OffscreenGl first, because textures and draws need its GL
// context, and that also makes it the last local to be destroyed. Scenes are built before the
// timed loop.
constexpr int kCanvasWidth = 1080;
constexpr int kCanvasHeight = 1920;

// The 16:9 main video has to cover a 9:16 box, so a 1920 × 1080 frame is scaled by 1920 / 1080 =
// 1.78 and only about 608 of its 1920 columns stay visible. The overlay boxes are 16:9 as well, so
// a 1280 × 720 frame fills them at half size without cropping.
SceneNodePtr reelScene(VideoOutput* main, VideoOutput* first, VideoOutput* second) {
  const auto mainVideo = sceneNode(VideoNode{
      .output = main, .box = {0, 0, kCanvasWidth, kCanvasHeight}, .fit = VideoFit::cover});
  return sceneNode(StackNode{{
      toneShaderView(0.3, -0.2, mainVideo),
      sceneNode(VideoNode{.output = first, .box = {60, 200, 640, 360}}),
      sceneNode(VideoNode{.output = second, .box = {380, 1200, 640, 360}}),
  }});
}

// The last argument 0 keeps a value already set in the environment, so another assets folder can
// be chosen from outside. Call it before anything loads a shader asset.
void useSourceAssets() { setenv("TANDREL_ASSETS_DIR", TANDREL_BUNDLE_DIR "/data/assets", 0); }

// The reel scene's three videos as still textures.
struct StillReel {
  // These outputs have no player behind them. Only their addresses matter, as the keys by which
  // drawWith tells the videos apart.
  VideoOutput main{nullptr};
  VideoOutput first{nullptr};
  VideoOutput second{nullptr};
  // Made while the struct is constructed, so a GL context must already be current when a StillReel
  // is declared.
  SceneVideoTexture mainTexture{stillTexture(1920, 1080), 1920, 1080};
  SceneVideoTexture overlayTexture{stillTexture(1280, 720), 1280, 720};

  // The callback keeps `this`, so the reel must stay in place while the renderer draws. Any output
  // other than main gets the overlay texture, which first and second share.
  void drawWith(SceneRenderer& renderer) {
    renderer.videoTexture = [this](VideoOutput* output) {
      return output == &main ? mainTexture : overlayTexture;
    };
  }
  SceneNodePtr scene() { return reelScene(&main, &first, &second); }
};

void drawRepeatedly(benchmark::State& state, const SceneNodePtr& scene, SceneRenderer& renderer,
                    OffscreenGl& gl) {
  for (auto _ : state) {
    renderer.draw(scene, gl.framebuffer(), kCanvasWidth, kCanvasHeight, 1);
    // Waits until the GL work is complete; without it an iteration could time little more than the
    // queueing of commands.
    glFinish();
  }
  // One item is one composite, so the reported items per second are composites per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_CompositeStillTextures(benchmark::State& state) {
  useSourceAssets();
  OffscreenGl gl(kCanvasWidth, kCanvasHeight);
  StillReel reel;
  SceneRenderer renderer;
  reel.drawWith(renderer);
  drawRepeatedly(state, reel.scene(), renderer, gl);
}
// Wall time is used because work on the GPU or on llvmpipe's threads does not show in the CPU time
// of the benchmark thread.
BENCHMARK(BM_CompositeStillTextures)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

// The same scene under a glitch effect clip (argument 0), a blur (1) or
// both, the blur over the glitch (2), as the compositor builds them over
// everything beneath.
void BM_CompositeWithEffects(benchmark::State& state) {
  useSourceAssets();
  OffscreenGl gl(kCanvasWidth, kCanvasHeight);
  StillReel reel;
  SceneRenderer renderer;
  reel.drawWith(renderer);
  const EffectContext context{
      .timeMs = 1000, .canvas = {kCanvasWidth, kCanvasHeight}, .outputWidth = kCanvasWidth};
  const EffectClip glitch{.type = EffectType::glitch, .duration = 5000, .intensity = 0.6};
  const EffectClip blur{.type = EffectType::blur, .duration = 5000, .intensity = 0.3};
  SceneNodePtr scene = reel.scene();
  // Argument 0 passes only this test, 1 only the next, and 2 both. The order matters for 2: the
  // blur wraps the scene that already holds the glitch.
  if (state.range(0) != 1) scene = PreviewCompositor::applyEffect(glitch, scene, context);
  if (state.range(0) != 0) scene = PreviewCompositor::applyEffect(blur, scene, context);
  drawRepeatedly(state, scene, renderer, gl);
}
BENCHMARK(BM_CompositeWithEffects)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

// The reel under grade previews, as the compositor wraps it: 0 none, 1 a
// clip LUT pass over the main video, 2 a timeline LUT over the whole
// picture, 3 the full grade (clip LUT, a qualified colour node and a glow on
// the clip, then the timeline LUT). The second argument halves the canvas
// (540 × 960) when 1.
void BM_CompositeWithGrades(benchmark::State& state) {
  useSourceAssets();
  // Halving also applies to the overlay boxes below: 60, 200, 640, 360 become 30, 100, 320, 180,
  // so the picture keeps its layout on the 540 × 960 canvas.
  const double shrink = state.range(1) == 1 ? 0.5 : 1;
  const int width = static_cast<int>(kCanvasWidth * shrink);
  const int height = static_cast<int>(kCanvasHeight * shrink);
  OffscreenGl gl(width, height);
  StillReel reel;
  SceneRenderer renderer;
  reel.drawWith(renderer);
  const auto node = [](std::string id, GradeOperation op) {
    GradeNode n;
    n.id = std::move(id);
    n.op = std::move(op);
    return n;
  };
  PrimaryGrade warm;
  warm.temperature = 0.2;
  warm.contrast = 1.1;
  CurvesGrade curve;
  curve.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.2}, {0.75, 0.8}}}});
  GradeNode qualified = node("n2", HslGrade{HslShifts({{HueRange::orange, {-4, 0.1, 0.05}}})});
  qualified.mask = NodeMask{.qualifier = ColorQualifier{}};
  // Only argument 3 gets the three-node graph. Arguments 0 and 2 build the one-node graph too but
  // never apply it.
  const GradeGraph clipGraph =
      state.range(0) == 3 ? GradeGraph{{node("n1", warm), qualified, node("n3", GlowEffect{})}}
                          : GradeGraph{{node("n1", warm)}};
  const GradeGraph timelineGraph{{node("n1", curve)}};
  // Wraps a scene node in a grade preview. All shader assets are entered in the state and the LUT
  // images are loaded before build reads that state. This runs ahead of the timed loop, so
  // preparing LUTs is not part of the result.
  const auto graded = [&](const GradeGraph& graph, SceneNodePtr child) {
    auto gradeState = std::make_shared<GradePreviewState>();
    for (const char* asset : kGradePreviewShaderAssets) gradeState->programs.insert(asset);
    // Runs the work at once on the calling thread, in place of a queue that would need a main loop
    // to be pumped.
    const auto now = [](std::function<void()> work) { work(); };
    loadGradeLutImages(gradeState, graph, {}, {now, now, {}});
    // outputHeight stays at 1920 even when the canvas is halved; only the size passed to build
    // shrinks.
    const NodeGradePreview preview{.graph = graph, .outputHeight = kCanvasHeight, .child = child};
    return preview.build(*gradeState, {double(width), double(height)}, 1);
  };
  const auto mainVideo = sceneNode(VideoNode{
      .output = &reel.main, .box = {0, 0, double(width), double(height)}, .fit = VideoFit::cover});
  SceneNodePtr clip = toneShaderView(0.3, -0.2, mainVideo);
  // The clip grade goes around the main video alone, on top of its tone shader. The timeline grade
  // further down goes around the finished stack, overlays included.
  if (state.range(0) == 1 || state.range(0) == 3) clip = graded(clipGraph, clip);
  SceneNodePtr scene = sceneNode(StackNode{{
      clip,
      sceneNode(VideoNode{.output = &reel.first,
                          .box = {60 * shrink, 200 * shrink, 640 * shrink, 360 * shrink}}),
      sceneNode(VideoNode{.output = &reel.second,
                          .box = {380 * shrink, 1200 * shrink, 640 * shrink, 360 * shrink}}),
  }});
  if (state.range(0) >= 2) scene = graded(timelineGraph, scene);
  // drawRepeatedly always draws at the full canvas size, so this benchmark needs its own loop for
  // the halved one.
  for (auto _ : state) {
    renderer.draw(scene, gl.framebuffer(), width, height, 1);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
// Six runs: the four grade levels at full size, then only the lightest (0) and the heaviest (3) at
// half size.
BENCHMARK(BM_CompositeWithGrades)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->Args({0, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

// A blurred background fill: σ 35 over the whole 1080 × 1920 canvas.
void BM_BlurWholeCanvas(benchmark::State& state) {
  OffscreenGl gl(kCanvasWidth, kCanvasHeight);
  VideoOutput main(nullptr);
  const SceneVideoTexture mainTexture{stillTexture(1920, 1080), 1920, 1080};
  SceneRenderer renderer;
  // The scene has a single video, so the callback can ignore which output is asked for.
  renderer.videoTexture = [&](VideoOutput*) { return mainTexture; };
  const auto scene =
      sceneNode(BlurNode{35, sceneNode(VideoNode{.output = &main,
                                                 .box = {0, 0, kCanvasWidth, kCanvasHeight},
                                                 .fit = VideoFit::cover})});
  drawRepeatedly(state, scene, renderer, gl);
}
BENCHMARK(BM_BlurWholeCanvas)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// Returns a 10 s test clip at 30 frames per second (300 frames, a keyframe at least every 30),
// encoding it only when no file of that name exists. The name alone decides reuse: after changing
// the size or the ffmpeg options, use a new name or delete the old file.
std::string makeClip(const char* name, const char* size) {
  const auto file = std::filesystem::temp_directory_path() / "tandrel-bench-compositor" / name;
  std::filesystem::create_directories(file.parent_path());
  if (std::filesystem::exists(file)) return file.string();
  const std::string command = std::string("ffmpeg -v error -y -f lavfi -i testsrc2=size=") + size +
                              ":rate=30:duration=10 -c:v libx264 -preset ultrafast -g 30 "
                              "-pix_fmt yuv420p " +
                              file.string();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
  return file.string();
}

void BM_CompositeDecodingPlayers(benchmark::State& state) {
  useSourceAssets();
  OffscreenGl gl(kCanvasWidth, kCanvasHeight);
  std::vector<std::unique_ptr<MpvMediaPlayer>> players;
  const std::string clips[] = {makeClip("main.mp4", "1920x1080"), makeClip("a.mp4", "1280x720"),
                               makeClip("b.mp4", "1280x720")};
  for (int i = 0; i < 3; ++i) {
    players.push_back(
        std::make_unique<MpvMediaPlayer>(mainLoopTimerClock(), MpvMediaPlayerConfig{"null"}));
  }
  SceneRenderer renderer;
  VideoTextures textures([] {}, [] {});
  renderer.videoTexture = [&](VideoOutput* output) { return textures.textureOf(output); };
  const auto scene =
      reelScene(&players[0]->videoOutput(), &players[1]->videoOutput(), &players[2]->videoOutput());
  // Shown once before any file is opened, so the textures already know the three outputs when
  // playback starts.
  textures.show(scene, 1);
  for (int i = 0; i < 3; ++i) {
    // With "untimed" mpv does not hold frames back to their display times, and with "loop-file"
    // the 10 s clips start over, so decoding goes on for the whole run.
    waitForTask(players[i]->setProperty("untimed", "yes"));
    waitForTask(players[i]->setProperty("loop-file", "inf"));
    waitForTask(openPausedAndWait(*players[i], clips[i]));
    waitForTask(players[i]->play());
  }
  for (auto _ : state) {
    // Dispatches whatever is pending on the default main context and stops as soon as nothing is
    // ready; FALSE keeps it from blocking, so no waiting for events enters the timing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    textures.show(scene, 1);
    textures.update();
    renderer.draw(scene, gl.framebuffer(), kCanvasWidth, kCanvasHeight, 1);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
  // Shows how much decoding went on beside the composites, whose own number is the iteration
  // count.
  state.counters["video_frames"] = textures.framesRendered();
  // The textures let go of the outputs while the players that own them still exist; only then are
  // the players disposed.
  textures.releaseAll();
  for (auto& player : players) waitForTask(player->dispose());
}
BENCHMARK(BM_CompositeDecodingPlayers)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();

}  // namespace
}  // namespace tandrel

TANDREL_BENCHMARK_MAIN()
