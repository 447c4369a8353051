// Scene-change detection on a 60 s 1080p30 clip:
//   Detect60s   detectSceneChanges with every standard-error line kept;
//   Plain60s    the same FFmpeg command run with its output thrown away,
//               which the detection should trail by at most 5 %.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_files.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "fx/scene_changes.h"

namespace tandrel {
namespace {

// Four shots of 15 s each at 1080p30, made once.
const std::string& clip() {
  static const std::string file =
      madeOnce(benchFolder("scene_changes"), "shots-60s.mp4",
               {"-f",
                "lavfi",
                "-i",
                "testsrc2=s=1920x1080:r=30:d=15",
                "-f",
                "lavfi",
                "-i",
                "smptebars=s=1920x1080:r=30:d=15",
                "-f",
                "lavfi",
                "-i",
                "mandelbrot=s=1920x1080:r=30",
                "-f",
                "lavfi",
                "-i",
                "rgbtestsrc=s=1920x1080:r=30:d=15",
                "-filter_complex",
                "[2]trim=duration=15,setpts=PTS-STARTPTS[m];[0][1][m][3]concat=n=4:v=1:a=0,"
                "format=yuv420p",
                "-c:v",
                "libx264",
                "-preset",
                "veryfast",
                "-crf",
                "20"});
  return file;
}

void BM_Detect60s(benchmark::State& state) {
  const FfmpegService ffmpeg(ToolLocator::create("", {}));
  const std::string& file = clip();
  for (auto _ : state)
    benchmark::DoNotOptimize(parseSceneCuts(detectSceneChanges(ffmpeg, file, 60000, 0, 10), 0));
}
BENCHMARK(BM_Detect60s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Plain60s(benchmark::State& state) {
  const FfmpegService ffmpeg(ToolLocator::create("", {}));
  const std::string& file = clip();
  ProcessRunOptions options;
  options.captureStdout = false;
  for (auto _ : state)
    ProcessRunner().run(ffmpeg.ffmpegPath(), sceneChangeArguments(file, 60000, 0, 10), options);
}
BENCHMARK(BM_Plain60s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
