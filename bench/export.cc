// What an export adds after its render: the cover at 1920 pixels high from a
// 1080x1920 video, an SRT of 500 cues, the post text and the export row,
// against the plain frame grab alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/srt_writer.h"
#include "core/db/app_database.h"
#include "core/db/row_records.h"
#include "core/export_repository.h"
#include "core/ffmpeg_service.h"
#include "core/part_file.h"
#include "core/process_runner.h"
#include "render/export_service.h"

namespace tandrel {
namespace {

// The static initialiser runs on the first call only, so the folder is emptied once per process.
// Later calls just return the path; wiping it again would delete the video and the database that
// the benchmarks keep there.
std::filesystem::path exportBenchFolder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tandrel_bench_export";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// A 2-second 1080x1920 video, made once.
const std::string& exportedVideo() {
  static const std::string video = [] {
    const auto file = (exportBenchFolder() / "video.mp4").string();
    ProcessRunner().run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc2=size=1080x1920:rate=30:duration=2", "-c:v", "libx264",
                                   "-preset", "ultrafast", file});
    return file;
  }();
  return video;
}

// Cues start 1000 apart, each with four words of length 180 and a gap of 20 between words. Cue 3
// has words starting at 3000, 3200, 3400 and 3600 and ends at 3780, so cues never overlap.
std::vector<CaptionCue> benchCues() {
  std::vector<CaptionCue> cues;
  for (int64_t i = 0; i < 500; ++i) {
    CaptionCue cue;
    for (int64_t w = 0; w < 4; ++w) {
      cue.words.push_back(
          {.start = i * 1000 + w * 200, .end = i * 1000 + w * 200 + 180, .text = "word"});
    }
    cues.push_back(std::move(cue));
  }
  return cues;
}

// The callback writes to the part path it is handed, not to the target. Its stream is a temporary
// that closes at the end of the statement, so the text is flushed before the callback returns.
void writeText(const std::filesystem::path& target, const std::string& text) {
  writeThroughPartFile(
      target, downloadPartPath(target),
      [&text](const std::filesystem::path& part) { std::ofstream(part, std::ios::binary) << text; },
      ExistingTarget::keep);
}

// Built on first use and then shared, so the tool locator is created once rather than for each
// cover.
const FfmpegService& benchFfmpeg() {
  static const FfmpegService ffmpeg{ToolLocator::create("", {})};
  return ffmpeg;
}

void BM_PlainFrameGrab(benchmark::State& state) {
  const std::string video = exportedVideo();
  const std::string cover = (exportBenchFolder() / "plain.jpg").string();
  for (auto _ : state) {
    // The moment (0.500 s) and height (1920) match the 500 and 1920 given to extractFrame in
    // BM_WorkAfterRender; change them together or the two times stop being comparable. A width of
    // -2 keeps the aspect ratio and rounds to an even number.
    ProcessRunner().run(
        "ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-ss", "0.500", "-i",
                   video, "-frames:v", "1", "-vf", "scale=-2:1920", "-q:v", "3", cover});
  }
}
BENCHMARK(BM_PlainFrameGrab)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WorkAfterRender(benchmark::State& state) {
  const std::string video = exportedVideo();
  auto db = AppDatabase::open(exportBenchFolder() / "bench.sqlite");
  // The reel row names project p1 and the export rows name reel r1, so the project goes in first
  // and both exist before the timed loop.
  db->run([](DbSession& s) {
    Project project;
    project.id = "p1";
    project.name = "Bench";
    project.rootPath = exportBenchFolder().string();
    project.storageTarget = "local";
    s.insert(project);
    ReelRow reel;
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Bench";
    reel.aspectRatio = "9:16";
    reel.reframe = "center";
    s.insert(reel);
  });
  const ExportRepository exports(db);
  // Built ahead of the loop, so that only turning the cues into SRT is timed, not making them.
  const auto cues = benchCues();
  int n = 0;
  for (auto _ : state) {
    // A new number per iteration gives export0.jpg, export0.srt and export0.caption.txt, then
    // export1 and so on, so no iteration finds a target left by an earlier one.
    const auto base = exportBenchFolder() / ("export" + std::to_string(n++));
    benchFfmpeg().extractFrame(video, base.string() + ".jpg", 500, 1920, ExistingTarget::keep);
    writeText(base.string() + ".srt", writeSrt(cues));
    writeText(base.string() + ".caption.txt",
              buildPostCaptionText("A caption", "#one #two", "A title"));
    benchmark::DoNotOptimize(exports.insertExport(video, "TikTok", "r1"));
  }
}
BENCHMARK(BM_WorkAfterRender)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
