#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "clipper/bulk_reels.h"
#include "clipper/quick_clip_text.h"

namespace tandrel {
namespace {

// A text of `lines` lines in the forms people type: a hook, numbered clips,
// source numbers, dashes and labels.
std::string clipText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int minute = i / 5;
    const int second = 10 + (i % 5) * 9;  // 10..46, so the end stays below 60
    const std::string from = std::to_string(minute) + ":" + std::to_string(second);
    const std::string to = std::to_string(minute) + ":" + std::to_string(second + 8);
    if (i % 20 == 0) {
      text += "Hook " + from + " - " + to + " opening line\n";
    } else if (i % 3 == 0) {
      text += "Clip " + std::to_string(i) + " @1 " + from + ".250 – " + to + "\n";
    } else {
      text += "Clip " + std::to_string(i) + ": " + from + " to " + to + " part " +
              std::to_string(i) + "\n";
    }
  }
  return text;
}

// One paste of 1,000 lines.
void BM_ParseQuickClipText1000(benchmark::State& state) {
  const std::string text = clipText(1000);
  if (parseQuickClipText(text).lines.size() != 1000) state.SkipWithError("the text has errors");
  for (auto _ : state) benchmark::DoNotOptimize(parseQuickClipText(text));
}
BENCHMARK(BM_ParseQuickClipText1000)->Unit(benchmark::kMicrosecond);

// The bulk dialog's count after a keystroke: 50 rows of 20 lines each.
void BM_BulkCollectPlan50x20(benchmark::State& state) {
  std::vector<MediaAsset> sources(2);
  sources[0].id = "a1";
  sources[0].durationMs = 3'600'000;
  sources[1].id = "a2";
  sources[1].durationMs = 3'600'000;
  BulkReelDialogModel model(sources, 3, [](int n) { return "Reel " + std::to_string(n); });
  for (int i = 0; i < 50; ++i) {
    if (i >= 2) model.addRow();
    model.setRowText(i, clipText(20));
  }
  for (auto _ : state) benchmark::DoNotOptimize(model.collectPlan());
}
BENCHMARK(BM_BulkCollectPlan50x20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
