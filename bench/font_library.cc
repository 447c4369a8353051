// Fonts at start-up and in a render: the second start of the font library
// (everything in place) against reading and registering the same files by
// hand, resolving a face uncached and cached, naming a 300 KB font, and the
// render's LUT working-file bake against its two steps.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_files.h"
#include "captions/font_library.h"
#include "captions/font_name.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

fs::path assetFonts() { return fs::path(TANDREL_BUNDLE_DIR) / "data/assets/fonts"; }

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  return bytes;
}

// A fonts folder whose built-in files are all in place.
fs::path installedFolder() {
  static const fs::path fonts = [] {
    const fs::path folder = benchFolder("font_library") / "fonts";
    FontLibrary(folder, assetFonts()).extractBundledFonts();
    return folder;
  }();
  return fonts;
}

void BM_SecondStart(benchmark::State& state) {
  const fs::path fonts = installedFolder();
  for (auto _ : state) {
    FontLibrary library(fonts, assetFonts());
    library.installBundledFonts();
    state.PauseTiming();
    FcConfigAppFontClear(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SecondStart)->Unit(benchmark::kMillisecond);

// The floor of a second start: the same files read and given to fontconfig.
void BM_ReadAndRegisterByHand(benchmark::State& state) {
  const fs::path bundled = installedFolder() / "bundled";
  for (auto _ : state) {
    for (const std::string& name : builtInFontFiles()) {
      const fs::path file = bundled / name;
      benchmark::DoNotOptimize(readAll(file));
      FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
    state.PauseTiming();
    FcConfigAppFontClear(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadAndRegisterByHand)->Unit(benchmark::kMillisecond);

void BM_ResolveFaceUncached(benchmark::State& state) {
  const fs::path fonts = installedFolder();
  for (auto _ : state) {
    state.PauseTiming();
    FontLibrary library(fonts, assetFonts());
    state.ResumeTiming();
    benchmark::DoNotOptimize(library.resolveFace("Noto Sans", 800, false));
  }
}
BENCHMARK(BM_ResolveFaceUncached)->Unit(benchmark::kMicrosecond);

void BM_ResolveFaceCached(benchmark::State& state) {
  FontLibrary library(installedFolder(), assetFonts());
  library.resolveFace("Noto Sans", 800, false);
  for (auto _ : state) benchmark::DoNotOptimize(library.resolveFace("Noto Sans", 800, false));
}
BENCHMARK(BM_ResolveFaceCached)->Unit(benchmark::kMicrosecond);

void BM_FontFamilyName(benchmark::State& state) {
  const std::string bytes = readAll(assetFonts() / "Montserrat-800.ttf");
  for (auto _ : state) benchmark::DoNotOptimize(fontFamilyName(bytes));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FontFamilyName)->Unit(benchmark::kMicrosecond);

// A grade with some work in it: a warm, contrasty curve.
Rgb graded(const Rgb& c) {
  const auto s = [](double v) { return v * v * (3 - 2 * v); };
  return {s(c.r) * 1.05, s(c.g), s(c.b) * 0.92};
}

void BM_BakeLutCubeText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bakeLutCubeText(graded));
}
BENCHMARK(BM_BakeLutCubeText)->Unit(benchmark::kMillisecond);

void BM_BakeLut33ThenToCube(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bakeLut33(graded).toCube());
}
BENCHMARK(BM_BakeLut33ThenToCube)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
