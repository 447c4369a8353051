#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "media/ytdlp_output.h"

namespace tandrel {
namespace {

// Lines as yt-dlp prints them during a download: mostly progress, with
// unknown fields early on, fractional estimates and a few other lines.
const std::vector<std::string>& sampleLines() {
  static const std::vector<std::string> lines = {
      "[tandrel] 1024 17280 NA NA NA",
      "[tandrel] 7168 16253 NA 3604024.3433229444 0",
      "[tandrel] 15360 17280 NA 14712151.048184518 0",
      "[tandrel] 1048576 NA 52428800.5 2905495.013830427 17",
      "[tandrel] 2097152 NA 52430001.25 3100000.75 16",
      "[tandrel] 17280 17280 NA 2905495.013830427 NA",
      "[tandrel] 104857600 209715200 NA 12582912.0 8",
      "[Merger] Merging formats into \"/p/T [abc].mp4\"",
      "[info] abc: Writing video subtitles to: /p/T [abc].en.vtt",
      "[tandrel-file]/home/u/Videos/Quorvel/Project/source/T [abc].mp4",
  };
  return lines;
}

void BM_ParseProgressLine(benchmark::State& state) {
  const auto& lines = sampleLines();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parseYtDlpProgressLine(lines[i]));
    i = i + 1 == lines.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseProgressLine);

// The whole handler with callbacks that keep what they get, as a job's
// progress report would.
void BM_HandleLine(benchmark::State& state) {
  const auto& lines = sampleLines();
  int64_t bytes = 0;
  size_t statuses = 0;
  YtDlpLineHandler handler([&bytes](const YtDlpProgress& p) { bytes = p.downloadedBytes; },
                           [&statuses](const std::string& s) { statuses += s.size(); });
  size_t i = 0;
  for (auto _ : state) {
    handler.handleLine(lines[i]);
    i = i + 1 == lines.size() ? 0 : i + 1;
  }
  benchmark::DoNotOptimize(bytes);
  benchmark::DoNotOptimize(statuses);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleLine);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
