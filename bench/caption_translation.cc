// Caption translation on the calling side: 2,000 transcript segments with a
// 40-term glossary translated against a fake model that answers at once
// (masking, batching, request and cache keys, reply parsing, restoring and
// word timing, the generations rows), and the word timing alone over 20,000
// translated words. The cpu_time column is the calling thread's: the HTTP
// and database waits are not in it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_service.h"
#include "ai/caption_translation_fakes.h"
#include "ai/gemini_client.h"
#include "ai/reel_caption_translation.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/generation_repository.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace {

using namespace tandrel;

std::vector<std::string> benchGlossary() {
  std::vector<std::string> terms;
  for (int i = 0; i < 40; ++i) {
    terms.push_back("Brand" + std::to_string(i) + (i % 3 ? " Cloud" : ""));
  }
  return terms;
}

SegmentsByAsset benchSegments() {
  std::vector<TranscriptSegment> segments;
  for (int i = 0; i < 2000; ++i) {
    segments.push_back(testing::spokenSegment(
        i * 6000, {"so", "today", "we", "try", "brand" + std::to_string(i % 50), "cloud", "again",
                   "#review", "@maker.io", "https://x.y/" + std::to_string(i)}));
  }
  return {{"asset", std::move(segments)}};
}

void BM_TranslateCaptions(benchmark::State& state) {
  testing::TempDir dir;
  auto db = AppDatabase::open(dir / "bench.sqlite");
  db->run([](DbSession& s) {
    s.insert(Project{.id = "p1",
                     .name = "P",
                     .rootPath = "/p",
                     .storageTarget = "local",
                     .createdAt = DateTime::now(),
                     .updatedAt = DateTime::now()});
  });
  AiService service(std::make_shared<GenerationRepository>(db));
  testing::FakeHttpServer server;
  server.handle(testing::kFlashGeneratePath,
                testing::translatingModel([](int, const std::string& text) { return text; }));
  GeminiClient client(
      "k", AiModels{}, nullptr,
      GeminiClientOptions{.baseUrl = server.url(), .sleep = [](std::chrono::milliseconds) {}});
  const auto glossary = benchGlossary();
  const auto segments = benchSegments();
  int run = 0;
  for (auto _ : state) {
    // Another language each run, so no batch is answered from the table.
    auto result = service.translateCaptions(client, {}, glossary, "Lang" + std::to_string(++run),
                                            {}, "p1", segments);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_TranslateCaptions)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TimeTranslatedWords(benchmark::State& state) {
  std::vector<TranscriptSegment> segments;
  for (int i = 0; i < 2000; ++i) {
    segments.push_back(testing::spokenSegment(
        i * 5000, {"satu", "dua", "tiga", "empat", "lima", "enam", "tujuh", "delapan"}));
  }
  const std::string text = "one two three four five six seven eight nine ten";
  for (auto _ : state) {
    size_t words = 0;
    for (const auto& segment : segments) words += timeTranslatedWords(segment, text).size();
    benchmark::DoNotOptimize(words);
  }
}
BENCHMARK(BM_TimeTranslatedWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
