// Reading and parsing the largest subtitle file an import accepts: an SRT of
// one short word per cue filled up to the size limit, the shape that costs
// the most memory per byte. Reports the time and the heap's peak above what
// was in use before (this program counts its own allocations).
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "bench_files.h"
#include "transcribe/subtitle_import.h"
#include "transcribe/transcript.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  const std::size_t live = liveBytes += malloc_usable_size(block);
  std::size_t peak = peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void uncounted(void* block) {
  if (!block) return;
  liveBytes -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* block) noexcept { uncounted(block); }
void operator delete[](void* block) noexcept { uncounted(block); }
void operator delete(void* block, std::size_t) noexcept { uncounted(block); }
void operator delete[](void* block, std::size_t) noexcept { uncounted(block); }

namespace tandrel {
namespace {

// The import's limit (8 MiB): a file of this size is read, one byte more is
// refused before parsing.
constexpr std::size_t kLimitBytes = std::size_t{8} << 20;

std::string srtStamp(long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3'600'000, ms / 60'000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// One word per 100 ms cue, cues up to the limit, padded to it exactly.
const std::string& largestSrtFile() {
  static const std::string path = [] {
    std::string text;
    text.reserve(kLimitBytes);
    for (long cue = 0;; ++cue) {
      std::string next = std::to_string(cue + 1) + "\n" + srtStamp(cue * 100) + " --> " +
                         srtStamp(cue * 100 + 100) + "\nw" + std::to_string(cue % 97) + "\n\n";
      if (text.size() + next.size() > kLimitBytes) break;
      text += next;
    }
    text.resize(kLimitBytes, '\n');
    const auto file = benchFolder("subtitle_file") / "largest.srt";
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }();
  return path;
}

void BM_ReadAndParseLargestSrt(benchmark::State& state) {
  const std::string& path = largestSrtFile();
  std::size_t peak = 0;
  std::size_t segments = 0;
  for (auto _ : state) {
    const std::size_t before = liveBytes.load();
    peakBytes = before;
    {
      const std::string text = readUtf8TextFile(path);
      const Transcript transcript = parseSubtitleFile(text, "largest.srt");
      segments = transcript.segments.size();
      benchmark::DoNotOptimize(transcript);
    }
    peak = std::max(peak, peakBytes.load() - before);
  }
  state.counters["file_MB"] = double(kLimitBytes) / double(1 << 20);
  state.counters["segments"] = double(segments);
  state.counters["peak_heap_MB"] = double(peak) / double(1 << 20);
  state.counters["peak_x_file"] = double(peak) / double(kLimitBytes);
}
BENCHMARK(BM_ReadAndParseLargestSrt)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
