// The colour tools' work between an edit and its scope: analysing a grabbed
// frame through a grade, painting one scope, grabbing the frame itself and
// the eight grabs of automatic levels.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "color/grade_graph.h"
#include "color/graded_frame.h"
#include "color/scope_data.h"
#include "color/ui/scope_painter.h"
#include "core/ffmpeg_service.h"
#include "editor/color/frame_grabs.h"
#include "grade_nodes.h"

namespace tandrel {
namespace {

std::vector<uint8_t> randomFrame(int width, int height) {
  std::mt19937 random(5);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (auto& b : bytes) b = static_cast<uint8_t>(random() & 0xFF);
  return bytes;
}

PrimaryGrade primary() {
  PrimaryGrade grade;
  grade.exposure = 0.2;
  grade.lift = {0.05, -0.02, 0.01};
  grade.gain = {0.1, 0.05, 0.02};
  grade.contrast = 1.15;
  grade.saturation = 1.2;
  return grade;
}

CurvesGrade curves() {
  CurvesGrade grade;
  grade.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.2}, {0.75, 0.82}}}});
  return grade;
}

HslGrade hsl() {
  HslGrade grade;
  grade.hsl = HslShifts({{HueRange::orange, {-4, 0.1, 0.05}}, {HueRange::blue, {6, 0.25, -0.1}}});
  return grade;
}

GraphAnalysisRequest requestOf(int width, int height, std::vector<GradeNode> nodes) {
  GraphAnalysisRequest request;
  request.clipGraph.nodes = std::move(nodes);
  request.pixels = randomFrame(width, height);
  request.width = width;
  return request;
}

// A landscape source's scope frame under a primary, curves and HSL graph.
void BM_AnalyzeLandscape(benchmark::State& state) {
  const auto request = requestOf(
      240, 136, {benchNode("n1", primary()), benchNode("n2", curves()), benchNode("n3", hsl())});
  for (auto _ : state) benchmark::DoNotOptimize(analyzeGradedFrame(request));
}
BENCHMARK(BM_AnalyzeLandscape)->Unit(benchmark::kMillisecond)->UseRealTime();

// A portrait source's frame (240 × 428) under seven nodes.
void BM_AnalyzePortraitSevenNodes(benchmark::State& state) {
  PrimaryGrade second = primary();
  second.temperature = 0.2;
  const auto request =
      requestOf(240, 428,
                {benchNode("n1", primary()), benchNode("n2", curves()), benchNode("n3", hsl()),
                 benchNode("n4", second), benchNode("n5", curves()), benchNode("n6", hsl()),
                 benchNode("n7", primary())});
  for (auto _ : state) benchmark::DoNotOptimize(analyzeGradedFrame(request));
}
BENCHMARK(BM_AnalyzePortraitSevenNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One scope of a random frame painted at 340 × 190 on a scale-2 surface.
void BM_PaintScope(benchmark::State& state) {
  const auto frame = randomFrame(240, 136);
  const auto data = std::make_shared<const ScopeData>(
      ScopeData::analyze(frame, 240, [](const Rgb& c) { return c; }));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 680, 380);
  cairo_surface_set_device_scale(surface->cobj(), 2, 2);
  const ScopePainter painter{data, static_cast<int>(state.range(0))};
  for (auto _ : state) {
    auto cr = Cairo::Context::create(surface);
    painter.paint(cr, 340, 190);
    surface->flush();
  }
}
BENCHMARK(BM_PaintScope)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A 4-second 1080p H.264 clip, kept between runs.
const std::string& clip1080() {
  static const std::string clip =
      madeOnce(benchFolder("scopes"), "clip1080.mp4",
               {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=4", "-c:v",
                "libx264", "-pix_fmt", "yuv420p"});
  return clip;
}

FfmpegService service() { return FfmpegService(ToolLocator::create("", {})); }

void BM_GrabRgbFrame(benchmark::State& state) {
  const auto ffmpeg = service();
  const auto& clip = clip1080();  // made before the timing starts
  for (auto _ : state) benchmark::DoNotOptimize(ffmpeg.grabRgbFrame(clip, 2345));
}
BENCHMARK(BM_GrabRgbFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same grab as a plain command writing to /dev/null.
void BM_PlainGrab(benchmark::State& state) {
  const auto program = service().ffmpegPath();
  const auto& clip = clip1080();
  ProcessRunOptions options;
  options.captureStdout = false;
  for (auto _ : state) {
    ProcessRunner().run(
        program,
        {"-hide_banner", "-loglevel", "error", "-y", "-ss", "2.345", "-i", clip1080(), "-frames:v",
         "1", "-vf", "scale=240:-2", "-f", "rawvideo", "-pix_fmt", "rgb24", "/dev/null"},
        options);
  }
}
BENCHMARK(BM_PlainGrab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The eight 160-pixel grabs of automatic levels, side by side.
void BM_AutoLevelGrabs(benchmark::State& state) {
  const auto ffmpeg = service();
  std::vector<FrameRequest> requests;
  for (int j = 0; j < 8; ++j) requests.push_back({clip1080(), (j * 4000 + 2000) / 8, 160});
  for (auto _ : state) benchmark::DoNotOptimize(grabFramesSideBySide(ffmpeg, requests));
}
BENCHMARK(BM_AutoLevelGrabs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One of those grabs alone: the yardstick of the eight.
void BM_OneLevelGrab(benchmark::State& state) {
  const auto ffmpeg = service();
  const auto& clip = clip1080();
  for (auto _ : state) benchmark::DoNotOptimize(ffmpeg.grabRgbFrame(clip, 2250, 160));
}
BENCHMARK(BM_OneLevelGrab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
