// What the render job adds to FFmpeg: renderReel of a one-segment 10 s reel
// at 1080p (checks, working files, the HDR probe, the command, the ".part" file
// and the rename) against the same command run plainly.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "color/lut_bake.h"
#include "core/db/app_database.h"
#include "core/db/row_records.h"
#include "core/encoder_args.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "render/reel_render_command.h"
#include "render/render_service.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_grade.h"

namespace tandrel {
namespace {

// The static initialiser runs once per process. The first call deletes what an earlier run left,
// so bench.sqlite starts with no rows for the fixed ids "p1" and "a1" to collide with, and later
// calls only return the path.
std::filesystem::path workFolder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tandrel_bench_render_job";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// A 10-second 1920x1080 clip with sound, made once.
const std::string& sourceClip() {
  static const std::string clip = [] {
    const auto file = (workFolder() / "source.mp4").string();
    ProcessRunner().run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi",
                                   "-i", "sine=duration=10", "-c:v", "libx264", "-preset",
                                   "ultrafast", "-c:a", "aac", file});
    return file;
  }();
  return clip;
}

// The reel itself is never inserted into the database; it is handed straight to the code under
// test. Its ids must therefore match elsewhere: "p1" and "a1" are the rows RenderBench inserts,
// and "a1" is also the asset key in BM_PlainCommand.
Reel benchReel() {
  Reel reel;
  reel.id = "r1";
  reel.projectId = "p1";
  reel.title = "Bench";
  return reel.withSegments(
      {ReelSegment{.id = "s0", .assetId = "a1", .startMs = 0, .endMs = 10000}});
}

// Members initialise in declaration order, so db is open before the constructor body inserts rows
// and hands it to the repositories.
struct RenderBench {
  std::shared_ptr<AppDatabase> db = AppDatabase::open(workFolder() / "bench.sqlite");
  std::shared_ptr<RenderService> service;

  RenderBench() {
    db->run([](DbSession& s) {
      Project project;
      project.id = "p1";
      project.name = "Bench";
      project.rootPath = (workFolder() / "project").string();
      project.storageTarget = "local";
      s.insert(project);
      MediaAsset asset;
      asset.id = "a1";
      asset.projectId = "p1";
      asset.sourceType = "local";
      // The first call encodes the clip, so that cost falls in the setup and not in a timed loop.
      asset.sourceRef = sourceClip();
      asset.title = "source";
      asset.localPath = sourceClip();
      // Duration, size and frame rate repeat the testsrc2 settings in sourceClip, and 10000 is
      // also the segment's endMs. Change them together.
      asset.durationMs = 10000;
      asset.width = 1920;
      asset.height = 1080;
      asset.fps = 30;
      s.insert(asset);
    });
    RenderServiceSetup setup;
    setup.priority = ProcessPriority::normal;
    setup.projects = std::make_shared<ProjectRepository>(db);
    setup.reels = std::make_shared<ReelRepository>(db);
    setup.transcripts = std::make_shared<TranscriptRepository>(db);
    setup.ffmpeg = std::make_shared<FfmpegService>(ToolLocator::create("", {}));
    // x264 is the only encoder listed, and BM_PlainCommand asks encoderArgs for the same one, so
    // both benchmarks encode alike.
    setup.tools = {{VideoEncoder::x264}, 5};
    service = std::make_shared<RenderService>(setup);
  }
};

// Built on the first call rather than at program start, then shared by the benchmarks that call
// it.
RenderBench& bench() {
  static RenderBench b;
  return b;
}

void BM_RenderReel(benchmark::State& state) {
  auto& b = bench();
  for (auto _ : state) {
    const auto path = b.service->renderReel(benchReel(), std::nullopt, nullptr, {});
    // Deleting the finished file is left out of the time, and the next iteration starts without
    // it.
    state.PauseTiming();
    std::filesystem::remove(*path);
    state.ResumeTiming();
  }
}
// The encoding happens in a child process, whose CPU time the benchmark thread's clock does not
// see, so wall time is reported. The count is fixed at three renders.
BENCHMARK(BM_RenderReel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The command renderReel builds for the reel, run by the runner.
void BM_PlainCommand(benchmark::State& state) {
  // The result is not needed here. The call completes the shared setup before the loop, even when
  // a filter selects this benchmark alone.
  bench();
  ReelRenderRequest request;
  request.reel = benchReel();
  request.assets.emplace("a1", RenderAsset{.path = sourceClip(), .hasAudio = true});
  // Must come before encoderArgs, which receives the pixel count made from these two values.
  std::tie(request.width, request.height) =
      outputSize(OutputResolution::r1080, ReelAspect::portrait9x16);
  request.outputPath = (workFolder() / "plain.mp4").string();
  request.videoEncoderArgs = encoderArgs(VideoEncoder::x264, RenderQuality::standard, 30, false,
                                         static_cast<long long>(request.width) * request.height);
  const auto command = buildReelRenderCommand(request);
  // "-y" lets each iteration overwrite plain.mp4 without a prompt, as this loop does not delete
  // it.
  std::vector<std::string> args = {"-hide_banner", "-nostdin", "-y", "-nostats"};
  args.insert(args.end(), command.arguments.begin(), command.arguments.end());
  const auto program = FfmpegService(ToolLocator::create("", {})).ffmpegPath();
  ProcessRunOptions options;
  options.captureStdout = false;
  for (auto _ : state) ProcessRunner().run(program, args, options);
}
BENCHMARK(BM_PlainCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A reel of ten clips, each with its own grade, under a timeline grade.
struct GradedReel {
  Reel reel;
  ReelComposition composition;

  GradedReel() {
    reel.id = "graded";
    std::vector<ReelSegment> segments;
    // Ids run from "s0" to "s9"; the grades below are attached by the same names.
    for (int i = 0; i < 10; ++i) {
      segments.push_back(
          ReelSegment{.id = "s" + std::to_string(i), .assetId = "a1", .startMs = 0, .endMs = 1000});
    }
    reel = reel.withSegments(segments);
    const auto node = [](GradeOperation op) {
      GradeNode n;
      n.id = "n1";
      n.op = std::move(op);
      return n;
    };
    CurvesGrade curve;
    curve.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.2}, {0.75, 0.8}}}});
    composition.gradeGraph = GradeGraph{{node(curve)}};
    for (int i = 0; i < 10; ++i) {
      PrimaryGrade primary;
      // The exposure runs from 0 for "s0" to 0.18 for "s9", so no two clips carry an equal grade.
      primary.exposure = 0.02 * i;
      primary.saturation = 1.2;
      primary.temperature = 0.1;
      SegmentSettings settings;
      settings.gradeGraph = GradeGraph{
          {node(primary), node(HslGrade{HslShifts({{HueRange::blue, {6, 0.25, -0.1}}})})}};
      // withSegmentSettings returns the changed composition, so without the assignment the clip's
      // grade would be lost.
      composition = composition.withSegmentSettings("s" + std::to_string(i), settings);
    }
  }
};

// The render's LUT step: every grade baked and written, shared with the
// worker pool.
void BM_GradeLutFiles(benchmark::State& state) {
  const GradedReel graded;
  const auto folder = workFolder() / "luts";
  // Made once ahead of the loop and not emptied between iterations.
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        writeGradeLutFiles(graded.reel, graded.composition, folder, std::nullopt));
  }
}
// Wall time again, since work done on pool threads is missing from the benchmark thread's CPU
// time. The library picks enough iterations to fill two seconds.
BENCHMARK(BM_GradeLutFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The same bakes and texts one after another on one thread, unwritten.
void BM_GradeLutTextsOneThread(benchmark::State& state) {
  const GradedReel graded;
  for (auto _ : state) {
    // buildGradeTransforms runs once per iteration inside the timed part, so the result covers
    // building the transforms as well as baking them.
    for (const auto& [key, transform] : buildGradeTransforms(graded.reel, graded.composition, {})) {
      benchmark::DoNotOptimize(bakeLutCubeText(transform));
    }
  }
}
BENCHMARK(BM_GradeLutTextsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
