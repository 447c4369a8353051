// Grade layers in FFmpeg: 90 frames of 1080x1920 test pattern through one
// LUT node limited by a still window, the same window moving along
// keyframes (its mask is evaluated on every frame), and an unmasked LUT and
// glow chain for comparison. Output goes to the null muxer.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "color/grade_graph.h"
#include "color/grade_pass.h"
#include "color/lut_bake.h"
#include "core/process_runner.h"
#include "render/grade_filters.h"

namespace tandrel {
namespace {

// The testsrc2 text in renderGraph spells this size out again, so both places must change
// together.
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

// Unlike a cleared folder, this one keeps its .cube files between runs; opening them for writing
// truncates the old text.
std::filesystem::path workFolder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tandrel_bench_render_layers";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// The three benchmarks share this grade, so their LUT nodes differ only in the mask.
GradeNode lutNode(std::optional<NodeMask> mask) {
  PrimaryGrade p;
  p.exposure = 0.4;
  p.saturation = 1.2;
  return {"p", p, "", true, 1, std::move(mask)};
}

void renderGraph(benchmark::State& state, const GradeGraph& graph) {
  LutFiles luts;
  // The same "c0" goes to gradeTransformMap and gradeChainFilter, and each map key serves as both
  // the file name and the entry in luts.
  for (const auto& [key, transform] : gradeTransformMap(graph, "c0")) {
    const auto path = workFolder() / (key + ".cube");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before FFmpeg opens it.
    std::ofstream(path) << bakeLut33(transform).toCube();
    luts[key] = path.string();
  }
  // With no chain the text would define no [out], and the -map below would make FFmpeg fail rather
  // than time an ungraded run.
  const auto chain =
      gradeChainFilter(graph, {&luts, kWidth, kHeight, 30}, "in", "out", "c0").value_or("");
  const std::string graphText = "testsrc2=s=1080x1920:r=30:d=3,format=yuv420p[in];" + chain;
  const std::vector<std::string> args = {
      "-v", "error", "-filter_complex", graphText, "-map", "[out]", "-f", "null", "-"};
  for (auto _ : state) {
    const ProcessOutput out = ProcessRunner().run("ffmpeg", args, ProcessRunOptions{});
    // A failed run is reported with FFmpeg's message instead of passing as a fast one.
    if (out.exitCode != 0) state.SkipWithError(out.stderr.c_str());
  }
  // Each iteration renders 3 s at 30 frames per second, hence 90. One iteration taking 4.5 s shows
  // as 20 fps.
  state.counters["fps"] = benchmark::Counter(90.0 * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

const PowerWindow kWindow{MaskShape::ellipse, 0.5, 0.45, 0.6, 0.35, 15, 0.08, false};

void BM_UnmaskedLutAndGlow(benchmark::State& state) {
  renderGraph(state, GradeGraph{{lutNode(std::nullopt),
                                 GradeNode{"g", GlowEffect{}, "", true, 1, std::nullopt}}});
}
BENCHMARK(BM_UnmaskedLutAndGlow)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_StillWindowLutNode(benchmark::State& state) {
  renderGraph(state, GradeGraph{{lutNode(NodeMask{kWindow, std::nullopt, {}})}});
}
BENCHMARK(BM_StillWindowLutNode)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_MovingWindowLutNode(benchmark::State& state) {
  std::vector<WindowKeyframe> keys;
  // Keyframes at 0, 1000, 2000 and 3000 span the whole source. Only the second value moves,
  // through 0.3, 0.4, 0.5 and 0.6; the rest equal those in kWindow.
  for (int i = 0; i <= 3; ++i) keys.push_back({i * 1000, 0.3 + i * 0.1, 0.45, 0.6, 0.35});
  renderGraph(state, GradeGraph{{lutNode(NodeMask{kWindow, std::nullopt, keys})}});
}
BENCHMARK(BM_MovingWindowLutNode)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
