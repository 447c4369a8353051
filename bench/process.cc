// Line throughput of the process runner against a plain pipe, and what a
// flood of progress reports costs the main loop.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/process_runner.h"

namespace tandrel {
namespace {

constexpr const char* kMillionLines = "seq 1 1000000";

void BM_RunnerLines(benchmark::State& state) {
  const bool capture = state.range(0) != 0;
  int64_t lines = 0;
  for (auto _ : state) {
    ProcessRunOptions options;
    options.captureStdout = capture;
    options.onStdoutLine = [&](const std::string&) { ++lines; };
    auto output = ProcessRunner().run("/bin/sh", {"-c", kMillionLines}, options);
    benchmark::DoNotOptimize(output);
  }
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunnerLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same program through "cat" into a pipe read in large blocks: the floor
// that the runner's line splitting and decoding is measured against.
void BM_CatIntoPipe(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) {
    FILE* pipe = ::popen((std::string(kMillionLines) + " | cat").c_str(), "r");
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes += int64_t(n);
    ::pclose(pipe);
  }
  state.counters["bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_CatIntoPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// A job reporting 10,000 times a second for one second: the listener count
// is what the screens would redraw (about one per 16 ms frame).
void BM_ProgressFlood(benchmark::State& state) {
  for (auto _ : state) {
    JobQueue queue;
    int notifications = 0;
    queue.addListener([&] { ++notifications; });
    std::atomic<bool> done{false};
    queue.enqueue(
        [&](JobProgress& progress) {
          const auto start = std::chrono::steady_clock::now();
          for (int i = 1; i <= 10000; ++i) {
            progress.report(std::nullopt, i / 1e4);
            std::this_thread::sleep_until(start + std::chrono::microseconds(100 * i));
          }
          done = true;
        },
        "bench", JobKind::render, "flood");
    runMainLoopUntil([&] { return done.load(); }, 30000);
    runMainLoopUntil([] { return false; }, 50);
    state.counters["reports"] = 10000;
    state.counters["notifications"] = notifications;
  }
}
BENCHMARK(BM_ProgressFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
