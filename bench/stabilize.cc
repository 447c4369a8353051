// The shake measurement:
//   MotionAndSmoothing  frame motion plus the smoothed path, per frame, on
//                       grey frames in memory (target: at most 2 ms a frame
//                       on one core);
//   Measure60s          the whole measurement of a 60 s 1080p30 segment
//                       (grey extraction by FFmpeg, then the analysis);
//   VidstabDetect60s    FFmpeg's own detector on the same segment at the
//                       same size, which the measurement should not trail.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "fx/stabilization.h"

namespace tandrel {
namespace {

// 300 grey frames cut from a blurred noise picture along a random walk.
std::vector<GrayFrame> shakyFrames() {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  std::mt19937 random(7);
  std::vector<uint8_t> noise(size_t(kWidth) * kHeight);
  for (auto& v : noise) v = uint8_t(random() % 256);
  std::vector<uint8_t> picture(noise.size());
  for (int y = 1; y + 1 < kHeight; ++y) {
    for (int x = 1; x + 1 < kWidth; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += noise[size_t(y + dy) * kWidth + x + dx];
      picture[size_t(y) * kWidth + x] = uint8_t(sum / 9);
    }
  }
  std::vector<GrayFrame> frames;
  int left = 80;
  int top = 70;
  for (int i = 0; i < 300; ++i) {
    left = std::clamp(left + int(random() % 7) - 3, 1, kWidth - kGrayWidth - 1);
    top = std::clamp(top + int(random() % 7) - 3, 1, kHeight - kGrayHeight - 1);
    GrayFrame frame(kGrayFrameBytes);
    for (int y = 0; y < kGrayHeight; ++y)
      for (int x = 0; x < kGrayWidth; ++x)
        frame[size_t(y) * kGrayWidth + x] = picture[size_t(y + top) * kWidth + x + left];
    frames.push_back(std::move(frame));
  }
  return frames;
}

void BM_MotionAndSmoothing(benchmark::State& state) {
  const std::vector<GrayFrame> frames = shakyFrames();
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeStabilization(estimateFrameMotion(frames), 0.5));
  }
  // Seconds per frame (shown with its SI prefix, e.g. "510u" for 0.51 ms).
  state.counters["per_frame"] =
      benchmark::Counter(double(frames.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_MotionAndSmoothing)->Unit(benchmark::kMillisecond);

// 60 s of 1080p30 H.264 with a moving picture, made once.
const std::string& segment() {
  static const std::string graph =
      "testsrc2=s=2200x1300:r=30:d=60,crop=w=1920:h=1080:"
      "x='140+100*sin(2*PI*0.6*t)+30*sin(2*PI*2.1*t)':y='110+80*sin(2*PI*0.4*t+1)',"
      "format=yuv420p";
  static const std::string file = madeOnce(
      benchFolder("stabilize"), "shaky-60s.mp4",
      {"-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "veryfast", "-crf", "20"});
  return file;
}

void BM_Measure60s(benchmark::State& state) {
  const FfmpegService ffmpeg(ToolLocator::create("", {}));
  const std::string& file = segment();
  for (auto _ : state) benchmark::DoNotOptimize(measureStabilization(ffmpeg, file, 60000, 0, 0.5));
}
BENCHMARK(BM_Measure60s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_VidstabDetect60s(benchmark::State& state) {
  const std::string& file = segment();
  const std::string result = (benchFolder("stabilize") / "vidstab.trf").string();
  ProcessRunOptions options;
  options.captureStdout = false;
  for (auto _ : state) {
    ProcessRunner().run(
        "ffmpeg",
        {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", file, "-vf",
         "scale=160:96,format=gray,vidstabdetect=result=" + result, "-f", "null", "-"},
        options);
  }
}
BENCHMARK(BM_VidstabDetect60s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
