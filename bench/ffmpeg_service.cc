// What the FFmpeg service adds to a plain program run: progress parsing
// during a 2-second 1080x1920 encode, and JSON reading after ffprobe.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ffmpeg_service.h"
#include "core/media_probe.h"

namespace tandrel {
namespace {

// Progress goes to standard output as key=value lines. Plain runs ask for it too, so FFmpeg does
// the same work whether or not anyone parses it.
const std::vector<std::string> kBaseArguments{"-hide_banner", "-nostdin", "-y",
                                              "-progress",    "pipe:1",   "-nostats"};

std::filesystem::path workFolder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tandrel_bench_ffmpeg";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// Only the job's own arguments; BM_PlainRun puts the base arguments in front itself. Both
// benchmarks write the same encode.mp4.
std::vector<std::string> encodeArguments() {
  return {"-f",      "lavfi",    "-i",      "testsrc2=size=1080x1920:rate=30:duration=2", "-c:v",
          "libx264", "-pix_fmt", "yuv420p", (workFolder() / "encode.mp4").string()};
}

// A 10-second 1080x1920 clip with sound, made once.
const std::string& probedClip() {
  static const std::string clip = [] {
    const auto file = (workFolder() / "probed.mp4").string();
    // A copy, so the list shared with BM_PlainRun stays unchanged.
    auto args = kBaseArguments;
    for (const std::string arg :
         {"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=10", "-f", "lavfi", "-i",
          "sine=duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"})
      args.push_back(arg);
    args.push_back(file);
    ProcessRunner().run("ffmpeg", args);
    return file;
  }();
  return clip;
}

// Each call creates a new locator and service, so the benchmarks call it before their loops to
// keep that out of the timing.
FfmpegService service() { return FfmpegService(ToolLocator::create("", {})); }

void BM_ServiceRun(benchmark::State& state) {
  const auto ffmpeg = service();
  const auto args = encodeArguments();
  for (auto _ : state) {
    double last = 0;
    // 2000 ms is the length of the two-second test source, so it must change along with the
    // duration in encodeArguments. The callback only stores the fraction, which adds next to
    // nothing to the parsing being measured.
    ffmpeg.run(args, std::nullopt, 2000, [&](double f) { last = f; });
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(BM_ServiceRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same command line started by the runner, its output thrown away.
void BM_PlainRun(benchmark::State& state) {
  // Taken from the service, so both benchmarks start the same FFmpeg program.
  const auto program = service().ffmpegPath();
  auto args = kBaseArguments;
  for (const auto& arg : encodeArguments()) args.push_back(arg);
  ProcessRunOptions options;
  // Nothing is collected or parsed here, so the gap to BM_ServiceRun shows what reading the
  // progress costs.
  options.captureStdout = false;
  for (auto _ : state) ProcessRunner().run(program, args, options);
}
BENCHMARK(BM_PlainRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ServiceProbe(benchmark::State& state) {
  const auto ffmpeg = service();
  // Fetched before the loop, because the first call encodes the clip.
  const auto& clip = probedClip();
  for (auto _ : state) benchmark::DoNotOptimize(ffmpeg.probe(clip));
}
BENCHMARK(BM_ServiceProbe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_PlainProbe(benchmark::State& state) {
  // Kept in a local, since the temporary service is gone at the end of this statement.
  const auto program = service().locator().require(Tool::ffprobe);
  const auto& clip = probedClip();
  for (auto _ : state) {
    // ffprobe writes JSON here as well, but nothing reads it into values, which leaves that step
    // as part of the gap to BM_ServiceProbe.
    benchmark::DoNotOptimize(ProcessRunner().run(
        program, {"-v", "error", "-show_format", "-show_streams", "-of", "json", clip}));
  }
}
BENCHMARK(BM_PlainProbe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
