// How soon the preview gets a processed voice file: from the last request
// (a 6 s window, deep, FLAC) to the listener's call, which includes the
// 600 ms pause in requests; beside it the same FFmpeg command run by hand.
// The first should exceed the second by 600 ms plus little.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "audio/voice_effect_controller.h"
#include "bench_files.h"
#include "core/main_loop.h"
#include "core/process_runner.h"
#include "core/timer_clock.h"

namespace tandrel {
namespace {

const VoiceEffect kDeep{VoicePreset::deep, 0.5};

std::string source() {
  return madeOnce(benchFolder("voice_cache"), "speech.m4a",
                  {"-f", "lavfi", "-i", "sine=frequency=220:sample_rate=48000:duration=20", "-c:a",
                   "aac", "-b:a", "128k"});
}

void BM_RequestToReadyFile(benchmark::State& state) {
  const std::string file = source();
  const auto folder = benchFolder("voice_cache") / "cache";
  int64_t offset = 2500;
  for (auto _ : state) {
    std::filesystem::remove_all(folder);
    VoiceEffectController cache(mainLoopTimerClock());
    cache.init([] { return std::optional<std::string>("ffmpeg"); },
               [&folder] { return std::optional<std::string>(folder.string()); });
    bool ready = false;
    auto listening = cache.addListener([&ready] { ready = true; });
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(cache.processedFileFor(file, kDeep, offset, 3000));
    runMainLoopUntil([&ready] { return ready; }, 20000);
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    offset = offset == 2500 ? 8500 : 2500;
  }
}
BENCHMARK(BM_RequestToReadyFile)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExtractionByHand(benchmark::State& state) {
  const std::string file = source();
  const auto out = benchFolder("voice_cache") / "by-hand.flac";
  const auto window = voiceWindowFor(2500, 3000);
  for (auto _ : state) {
    ProcessRunner().run(
        "ffmpeg", voiceExtractArgs(file, kDeep, out.string(), window.startMs, window.lengthMs));
  }
}
BENCHMARK(BM_ExtractionByHand)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
