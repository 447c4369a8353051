// Listing the imported stickers of a folder holding 500 pictures (and a few
// other files), as the sticker tab does on every build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.h"
#include "captions/sticker_library.h"

namespace tandrel {
namespace {

void BM_ListImportedStickers(benchmark::State& state) {
  const auto folder = benchFolder("sticker_library");
  const StickerLibrary library(folder / "stickers", folder / "assets");
  std::filesystem::create_directories(library.importedDirectory());
  for (int i = 0; i < 500; ++i) {
    const auto path = library.importedDirectory() / ("sticker-" + std::to_string(i) + ".png");
    if (!std::filesystem::exists(path)) std::ofstream(path) << "png";
  }
  std::ofstream(library.importedDirectory() / "notes.txt") << "notes";
  for (auto _ : state) benchmark::DoNotOptimize(library.listImported());
}
BENCHMARK(BM_ListImportedStickers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
