// Clip reversal of a 10 s 1080p30 span, in two-second pieces joined, against
// one FFmpeg run reversing the whole span at once. Target: at most 1.8 times
// its time, with peak memory (the largest process of each) at most 0.4 GB.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "core/ffmpeg_service.h"
#include "fx/clip_reversal.h"

extern char** environ;

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const std::string& source() {
  static const std::string file =
      madeOnce(benchFolder("reverse"), "source-14s.mp4",
               {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=14", "-f", "lavfi", "-i",
                "sine=f=440:r=48000:d=14", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
                "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  return file;
}

// The reversal runs in a child process, so its peak memory (the largest of
// it and its FFmpeg children) is its own, whatever ran before.
void BM_ReverseInPieces(benchmark::State& state) {
  const std::string& input = source();
  const fs::path output = benchFolder("reverse") / "reversed.mp4";
  long peakKb = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      try {
        const FfmpegService ffmpeg(ToolLocator::create("", {}));
        renderReversedFile(
            ffmpeg, input, output, std::nullopt, 10000, true, [](double) {}, 2000);
        _exit(0);
      } catch (...) {
        _exit(1);
      }
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the reversal failed");
      break;
    }
    peakKb = std::max(peakKb, usage.ru_maxrss);
    state.PauseTiming();
    fs::remove(output);
    state.ResumeTiming();
  }
  state.counters["peak_gb"] = double(peakKb) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReverseInPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One run, `-vf reverse` over the whole span; its own peak memory.
void BM_ReverseAtOnce(benchmark::State& state) {
  const std::string output = (benchFolder("reverse") / "at-once.mp4").string();
  std::vector<std::string> args{
      "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",  "-y",  "-ss",
      "2",      "-t",           "10",       "-i",        source(), "-vf", "reverse",
      "-af",    "areverse",     "-c:v",     "mpeg4",     "-q:v",   "2",   output};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  long peakKb = 0;
  for (auto _ : state) {
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start ffmpeg");
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_gb"] = double(peakKb) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReverseAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
