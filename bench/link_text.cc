// The link dialog's change handler work on every keystroke: the links of a
// pasted text of 200 links and their per-platform counts.
#include <benchmark/benchmark.h>

#include <string>

#include "media/link_text.h"

namespace {

std::string pastedText() {
  const char* hosts[] = {"https://www.youtube.com/watch?v=", "https://www.instagram.com/reel/",
                         "https://www.tiktok.com/@someone/video/", "https://x.com/u/status/",
                         "https://vimeo.com/"};
  std::string text;
  for (int i = 0; i < 200; ++i) {
    text += hosts[i % 5];
    text += "clip" + std::to_string(100000 + i);
    text += (i % 3 == 0) ? "\n" : " ";
  }
  return text;
}

void BM_LinkTextOfAnEdit(benchmark::State& state) {
  const std::string text = pastedText() + "x";
  for (auto _ : state) {
    const auto links = tandrel::linksInText(text);
    auto counts = tandrel::countLinksByPlatform(links);
    benchmark::DoNotOptimize(counts);
  }
}
BENCHMARK(BM_LinkTextOfAnEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
