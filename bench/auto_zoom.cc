// Auto-zoom planning on the main loop:
//   Plan300  planAutoZoom of a reel of 300 segments of 10 s, each cut at
//            four points into five pieces (1,500 pieces), with a face
//            centre for every zoomed piece (target: at most 5 ms).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fx/auto_zoom.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

void BM_Plan300(benchmark::State& state) {
  std::vector<ReelSegment> segments;
  SegmentCuts cuts;
  for (int i = 0; i < 300; ++i) {
    ReelSegment s;
    s.id = "s" + std::to_string(i);
    s.assetId = "a";
    s.startMs = 0;
    s.endMs = 10000;
    segments.push_back(s);
    cuts[s.id] = {2000, 4000, 6000, 8000};
  }
  Reel reel;
  reel.segments = SharedList<ReelSegment>(std::move(segments));
  const EditorSnapshot snapshot{reel, ReelComposition{}};
  const AutoZoomOptions options;
  const FaceCentreFinder centre = [](const ReelSegment&) {
    return std::optional(CanvasFraction{0.4, 0.3});
  };
  std::size_t pieces = 0;
  for (auto _ : state) {
    const EditorSnapshot next = planAutoZoom(snapshot, cuts, options, centre, 1);
    pieces = next.reel.segments.size();
    benchmark::DoNotOptimize(next);
  }
  state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_Plan300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
