// Composition JSON decode and encode on a long reel, and the memory that a
// history of one-field edits costs.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include "long_reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// Bytes of the heap in use (glibc's own count).
std::size_t liveHeapBytes() { return mallinfo2().uordblks; }

void BM_EncodeComposition(benchmark::State& state) {
  const ReelComposition c = longReel();
  for (auto _ : state) benchmark::DoNotOptimize(encode(c));
}
BENCHMARK(BM_EncodeComposition)->Unit(benchmark::kMillisecond);

void BM_DecodeComposition(benchmark::State& state) {
  const std::string text = encode(longReel());
  state.counters["bytes"] = double(text.size());
  for (auto _ : state) benchmark::DoNotOptimize(decodeReelComposition(text));
}
BENCHMARK(BM_DecodeComposition)->Unit(benchmark::kMillisecond);

// Live heap of one composition, and of a history of 100 compositions each
// made from the previous by a one-field edit, as a multiple of one.
void BM_EditHistoryMemory(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t before = liveHeapBytes();
    std::vector<ReelComposition> history{longReel()};
    const std::size_t one = liveHeapBytes() - before;
    history.reserve(101);
    for (int i = 0; i < 100; ++i) {
      ReelComposition next = history.back();
      next.backgroundColor = 0xFF000000 + i;
      history.push_back(std::move(next));
    }
    state.counters["one_MB"] = double(one) / 1e6;
    state.counters["history_x_one"] = double(liveHeapBytes() - before) / double(one);
  }
}
BENCHMARK(BM_EditHistoryMemory)->Iterations(1);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
