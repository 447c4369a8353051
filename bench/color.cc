// Colour grade work of a render and of the preview: baking a grade pass
// into a 33-point LUT, writing it as .cube text and reading such a file.
// BM_RenderGradedStill grades a portrait 480-pixel still (270 × 480) of the
// colour studio; BM_StillColorFunction runs the same colour function over
// as many pixels on one thread, its anchor.
// BM_FaceTrackWindowKeys turns a 10-minute face track (3 samples a second,
// 5 faces each) into smoothed window keyframes, as the mask tracking does
// once the tracker has answered.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "color/grade_pass.h"
#include "color/graded_still.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"
#include "fx/face_track.h"
#include "fx/face_track_window_keys.h"
#include "grade_nodes.h"

namespace tandrel {
namespace {

// A typical clip grade: primary correction, a tone curve and HSL ranges.
LutPass typicalPass() {
  PrimaryGrade primary;
  primary.exposure = 0.2;
  primary.lift = {0.05, -0.02, 0.01};
  primary.gamma = {0.03, 0.05, -0.04};
  primary.gain = {0.1, 0.05, 0.02};
  primary.contrast = 1.15;
  primary.saturation = 1.2;
  primary.temperature = 0.1;
  CurvesGrade curves;
  curves.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.2}, {0.75, 0.82}}},
                              {CurveChannel::blue, CurvePoints{{0.5, 0.47}}}});
  HslGrade hsl;
  hsl.hsl = HslShifts({{HueRange::orange, {-4, 0.1, 0.05}},
                       {HueRange::green, {8, -0.2, 0}},
                       {HueRange::blue, {6, 0.25, -0.1}}});
  return LutPass{{benchNode("n1", primary), benchNode("n2", curves), benchNode("n3", hsl)}};
}

void BM_BakeLut33(benchmark::State& state) {
  const LutPass pass = typicalPass();
  const ColorTransform transform = [pass](const Rgb& c) { return pass.apply(c); };
  for (auto _ : state) benchmark::DoNotOptimize(bakeLut33(transform));
}
BENCHMARK(BM_BakeLut33)->Unit(benchmark::kMillisecond);

// The preview's form of the same bake: the RGBA image its LUT shader reads.
void BM_BakeLutImage(benchmark::State& state) {
  const LutPass pass = typicalPass();
  const ColorTransform transform = [pass](const Rgb& c) { return pass.apply(c); };
  for (auto _ : state) benchmark::DoNotOptimize(bakeLutImageBytes(transform));
}
BENCHMARK(BM_BakeLutImage)->Unit(benchmark::kMillisecond);

void BM_ToCube(benchmark::State& state) {
  const LutPass pass = typicalPass();
  const Lut3D lut = bakeLut33([&pass](const Rgb& c) { return pass.apply(c); });
  for (auto _ : state) benchmark::DoNotOptimize(lut.toCube());
}
BENCHMARK(BM_ToCube)->Unit(benchmark::kMillisecond);

void BM_ParseCube(benchmark::State& state) {
  const LutPass pass = typicalPass();
  const std::string text = bakeLut33([&pass](const Rgb& c) { return pass.apply(c); }).toCube();
  for (auto _ : state) benchmark::DoNotOptimize(Lut3D::parseCube(text));
}
BENCHMARK(BM_ParseCube)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
  const LutPass pass = typicalPass();
  const Lut3D lut = bakeLut33([&pass](const Rgb& c) { return pass.apply(c); });
  double v = 0;
  for (auto _ : state) {
    v = v > 1 ? 0 : v + 0.0137;
    benchmark::DoNotOptimize(lut.lookup({v, 1 - v, v * 0.5}));
  }
}
BENCHMARK(BM_Lookup);

// A portrait frame of a gradient graded by the typical clip grade.
GradedStillJob stillJob() {
  GradedStillJob job;
  job.grade.width = 270;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 270; ++x) {
      job.grade.pixels.push_back(static_cast<uint8_t>(x % 256));
      job.grade.pixels.push_back(static_cast<uint8_t>(y % 256));
      job.grade.pixels.push_back(static_cast<uint8_t>((x + y) % 256));
    }
  }
  std::vector<GradeNode> nodes;
  for (const GradeNode& node : typicalPass().nodes) nodes.push_back(node);
  job.grade.clipGraph = GradeGraph{nodes};
  return job;
}

void BM_RenderGradedStill(benchmark::State& state) {
  const GradedStillJob job = stillJob();
  for (auto _ : state) benchmark::DoNotOptimize(renderGradedStill(job));
}
BENCHMARK(BM_RenderGradedStill)->Unit(benchmark::kMillisecond);

void BM_StillColorFunction(benchmark::State& state) {
  const GradedStillJob job = stillJob();
  const ColorTransform transform = gradedFrameTransform(job.grade);
  std::vector<uint8_t> out(job.grade.pixels.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i + 2 < job.grade.pixels.size(); i += 3) {
      const Rgb c = transform({job.grade.pixels[i] / 255.0, job.grade.pixels[i + 1] / 255.0,
                               job.grade.pixels[i + 2] / 255.0});
      out[i] = static_cast<uint8_t>(std::lround(c.r * 255));
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StillColorFunction)->Unit(benchmark::kMillisecond);

FaceTrackData tenMinutesOfFiveFaces() {
  FaceTrackData track;
  track.width = 1920;
  track.height = 1080;
  track.endMs = 600000;
  track.fps = 3;
  std::vector<FaceTrackSample> samples;
  for (int64_t i = 0; i < 1800; ++i) {
    std::vector<FaceBox> faces;
    for (int f = 0; f < 5; ++f) {
      const double drift = 0.05 * std::sin(double(i) / 30 + f);
      faces.push_back({0.1 + 0.15 * f + drift, 0.3, 0.08 + 0.01 * f, 0.15, 0.7 + 0.05 * f});
    }
    samples.push_back({i * 1000 / 3, faces});
  }
  track.samples = std::move(samples);
  return track;
}

void BM_FaceTrackWindowKeys(benchmark::State& state) {
  const FaceTrackData track = tenMinutesOfFiveFaces();
  // A 16:9 source in a 9:16 reel, its crop panning across the span.
  const TimedReframeMapper mapPoint = [](int64_t ms, double x, double y) {
    const double w = 0.3164;
    const double left = (1 - w) * (double(ms) / 600000);
    return CanvasFraction{(x - left) / w, y};
  };
  const auto mapTime = [](int64_t ms) { return ms + 1000; };
  for (auto _ : state) {
    benchmark::DoNotOptimize(faceTrackWindowKeys(track, 0, 600000, mapPoint, mapTime));
  }
}
BENCHMARK(BM_FaceTrackWindowKeys)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
