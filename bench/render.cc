// The reel render: building the command of a long timeline, and a 23-second
// 1080x1920 reel (3 segments, two 0.5 s fades, 20 caption lines, libx264
// medium crf 20) rendered through the FFmpeg service, with the loudness
// levelling off and on.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "render/reel_render_command.h"

namespace tandrel {
namespace {

std::filesystem::path workFolder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tandrel_bench_render";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

ToolLocator systemTools() {
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  return locator;
}

// A 9-second 1080x1920 source with sound, made once, tagged BT.709 as phone
// and camera footage is (an untagged one is taken as BT.601 and converted).
const std::string& source() {
  static const std::string file = [] {
    const auto path = (workFolder() / "source709.mp4").string();
    if (!std::filesystem::exists(path))
      FfmpegService(systemTools())
          .run({"-f",
                "lavfi",
                "-i",
                "testsrc2=size=1080x1920:rate=30:duration=9",
                "-f",
                "lavfi",
                "-i",
                "sine=f=330:duration=9",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-c:a",
                "aac",
                "-colorspace",
                "bt709",
                "-color_primaries",
                "bt709",
                "-color_trc",
                "bt709",
                "-color_range",
                "tv",
                "-shortest",
                path},
               std::nullopt, 9000, nullptr);
    return path;
  }();
  return file;
}

ReelRenderRequest request(int segments, int64_t segmentMs) {
  ReelRenderRequest r;
  r.reel.id = "bench";
  r.width = 1080;
  r.height = 1920;
  r.fps = 30;
  r.assets = {{"src", {source()}}};
  r.videoEncoderArgs = {"-c:v", "libx264", "-preset",  "medium",
                        "-crf", "20",      "-pix_fmt", "yuv420p"};
  std::vector<ReelSegment> list;
  for (int i = 0; i < segments; ++i) {
    ReelSegment s;
    s.id = "s" + std::to_string(i);
    s.assetId = "src";
    s.startMs = 0;
    s.endMs = segmentMs;
    list.push_back(s);
  }
  r.reel = r.reel.withSegments(std::move(list));
  r.outputPath = (workFolder() / "out.mp4").string();
  return r;
}

void BM_BuildCommand300Segments(benchmark::State& state) {
  ReelRenderRequest r = request(300, 1000);
  for (int i = 1; i < 300; i += 7) {
    SegmentSettings s;
    s.transition = TransitionType::fade;
    s.transitionMs = 300;
    s.speed = 1.5;
    r.composition = r.composition.withSegmentSettings("s" + std::to_string(i), s);
  }
  for (auto _ : state) benchmark::DoNotOptimize(buildReelRenderCommand(r));
}
BENCHMARK(BM_BuildCommand300Segments)->Unit(benchmark::kMillisecond);

void writeCaptions(const std::filesystem::path& file) {
  std::ofstream out(file);
  out << "[Script Info]\nScriptType: v4.00+\nPlayResX: 1080\nPlayResY: 1920\n\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
         "Style: Default,Sans,72,&H00FFFFFF,2\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Text\n";
  for (int i = 0; i < 20; ++i) {
    const int start = i * 1100;
    const auto time = [](int ms) {
      char text[32];
      std::snprintf(text, sizeof text, "0:%02d:%02d.%02d", ms / 60000, ms / 1000 % 60,
                    ms % 1000 / 10);
      return std::string(text);
    };
    out << "Dialogue: 0," << time(start) << "," << time(start + 1000)
        << ",Default,Caption line number " << i << "\n";
  }
}

void BM_Render23Seconds(benchmark::State& state) {
  ReelRenderRequest r = request(3, 8000);  // 24 s less two 0.5 s fades
  for (const char* id : {"s1", "s2"}) {
    SegmentSettings s;
    s.transition = TransitionType::fade;
    s.transitionMs = 500;
    r.composition = r.composition.withSegmentSettings(id, s);
  }
  r.composition.audioMix.normalize = state.range(0) != 0;
  writeCaptions(workFolder() / "bench.ass");
  r.captionsFile = "bench.ass";
  const ReelRenderCommand command = buildReelRenderCommand(r);
  FfmpegRunOptions options;
  options.workingDirectory = workFolder().string();
  const FfmpegService service(systemTools());
  for (auto _ : state)
    service.run(command.arguments, std::nullopt, command.totalMs, nullptr, options);
  state.counters["reel_ms"] = static_cast<double>(command.totalMs);
}
BENCHMARK(BM_Render23Seconds)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("loudnorm")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
