// Caption translation preparation: masking 2,000 caption lines against a
// 40-term glossary, then batching the masked lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ai/translation_masker.h"

namespace {

std::vector<std::string> glossary() {
  std::vector<std::string> terms;
  // Multiples of three stay single words and the rest get a second one: "Brand0", "Brand1 Cloud",
  // "Brand2 Cloud", "Brand3". That gives 14 short terms and 26 long ones.
  for (int i = 0; i < 40; ++i)
    terms.push_back("Brand" + std::to_string(i) + (i % 3 ? " Cloud" : ""));
  return terms;
}

std::vector<std::string> captionLines() {
  std::vector<std::string> lines;
  // Numbers run from 0 to 49 while the glossary stops at 39, and the lines write the brand in
  // lower case, unlike the terms.
  for (int i = 0; i < 2000; ++i) {
    lines.push_back("so today we try brand" + std::to_string(i % 50) +
                    " cloud again and it is honestly great #review @maker.io see https://x.y/" +
                    std::to_string(i));
  }
  return lines;
}

void BM_MaskAndBatch(benchmark::State& state) {
  tandrel::TranslationMasker masker(glossary());
  auto lines = captionLines();
  for (auto _ : state) {
    std::vector<std::string> masked;
    masked.reserve(lines.size());
    // Masking is timed together with batching, which measures each line by its length in bytes.
    for (const auto& line : lines) masked.push_back(masker.mask(line).masked);
    auto batches = tandrel::batchTranslationLines<std::string>(
        masked, [](const std::string& line) { return line.size(); });
    benchmark::DoNotOptimize(batches);
  }
}
BENCHMARK(BM_MaskAndBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
