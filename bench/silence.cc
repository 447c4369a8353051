// The audio library's hot paths: the silence analysis against the same
// FFmpeg command started by hand, cutting a reel of ten segments, a watched
// library query over 5,000 rows, and installing a checked denoise model
// against the FFmpeg check alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_library_service.h"
#include "audio/denoise_model.h"
#include "bench_files.h"
#include "core/audio_library_repository.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "support/rnnoise_model.h"
#include "timeline/silence_cuts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Sets the audio library's service calls beside the bare FFmpeg commands they rest on, using
// inputs that are built at first use and then shared. The tone file, database, service and model
// file are function statics, so their cost falls before the timed loops, provided a benchmark asks
// for them there. The service and the watched query use the same database, which starts empty in
// each process. The by-hand variants take the FFmpeg path from the service, so both sides run the
// same program.
fs::path folder() { return benchFolder("silence"); }

// 60 s of AAC with a 0.8 s pause every 5 s.
const std::string& speechLikeAac() {
  // The tone is muted while t modulo 5 lies between 4 and 4.8, so the pauses start at about 4 s, 9
  // s and so on up to 59 s, twelve in all. The inner quotes keep the commas of the expression from
  // being read as filter separators.
  static const std::string file =
      madeOnce(folder(), "pauses.m4a",
               {"-f", "lavfi", "-i", "sine=f=300:r=48000:d=60", "-af",
                "volume=enable='between(mod(t,5),4,4.8)':volume=0", "-c:a", "aac", "-b:a", "128k"});
  return file;
}

std::shared_ptr<AppDatabase> database() {
  static const auto db = [] {
    // Rows of an earlier run have to go, because BM_LibraryWatchOf5000 inserts the same ids each
    // time.
    fs::remove(folder() / "library.sqlite");
    return AppDatabase::open(folder() / "library.sqlite");
  }();
  return db;
}

const AudioLibraryService& service() {
  static const AudioLibraryService s(std::make_shared<AudioLibraryRepository>(database()),
                                     std::make_shared<FfmpegService>(ToolLocator::create("", {})),
                                     folder() / "audio");
  return s;
}

void BM_DetectSilences(benchmark::State& state) {
  const auto& file = speechLikeAac();
  for (auto _ : state) benchmark::DoNotOptimize(service().detectSilences(file, 60000));
}
BENCHMARK(BM_DetectSilences)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same command line, its error output read and thrown away.
void BM_SilenceCommandByHand(benchmark::State& state) {
  // Same file and same 60000 ms as BM_DetectSilences, so the difference between the two is what
  // the service adds.
  const auto args = silenceDetectArguments(speechLikeAac(), 0, 60000);
  const auto program = service().ffmpeg().ffmpegPath();
  ProcessRunOptions options;
  options.captureStdout = false;
  for (auto _ : state) ProcessRunner().run(program, args, options);
}
BENCHMARK(BM_SilenceCommandByHand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Ten 60 s segments: compare with ten times the command by hand.
void BM_CutSilencesFromReelOfTen(benchmark::State& state) {
  MediaAsset asset;
  asset.id = "a";
  asset.localPath = speechLikeAac();
  // The map key, the asset's id and each segment's assetId have to agree, as the segments name
  // their source by id. All ten use the same file, so each adds the same amount of work.
  const std::map<std::string, MediaAsset> assets{{"a", asset}};
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 10; ++i) {
    segments.push_back(ReelSegment{.id = "s" + std::to_string(i), .assetId = "a", .endMs = 60000});
  }
  Reel reel;
  reel.segments = SharedList<ReelSegment>(segments);
  for (auto _ : state) benchmark::DoNotOptimize(cutSilencesFromReel(service(), reel, assets));
}
BENCHMARK(BM_CutSilencesFromReelOfTen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One emission of the watched query with a text over 5,000 rows.
void BM_LibraryWatchOf5000(benchmark::State& state) {
  // With no fixed iteration count, the library may call this function several times while it looks
  // for one; the static keeps the rows from being inserted again.
  static const bool filled = [] {
    database()->run([](DbSession& s) {
      // One transaction for all the rows, as SQLite would otherwise commit 5,000 times.
      s.transaction([&] {
        for (int i = 0; i < 5000; ++i) {
          AudioLibraryRow row;
          row.id = "row" + std::to_string(i);
          row.title = "Track " + std::to_string(i);
          row.path = "/library/" + row.id + ".m4a";
          // Rows divisible by 3 are sfx and those divisible by 7 carry the piano tag. Of the 715
          // tagged rows 239 are also divisible by 21, which leaves 476 that are music with piano.
          row.kind = i % 3 == 0 ? "sfx" : "music";
          row.tags = i % 7 == 0 ? "calm piano" : "";
          row.durationMs = 1000 + i;
          row.createdAt = DateTime::fromSeconds(1'700'000'000 + i);
          s.insert(row);
        }
      });
    });
    return true;
  }();
  benchmark::DoNotOptimize(filled);
  const AudioLibraryRepository repository(database());
  for (auto _ : state) {
    auto stream = repository.watch("music", "piano");
    size_t rows = 0;
    bool done = false;
    // The subscription is held in a variable until the iteration ends. It is declared after rows
    // and done, which its callback writes to, and so is destroyed before them.
    auto subscription = stream->listen([&](const Result<std::vector<AudioLibraryRow>>& r) {
      rows = r.value().size();
      done = true;
    });
    // Runs the main loop until the callback has set done, with 10000 as the limit, so a missing
    // emission does not hang the bench.
    runMainLoopUntil([&] { return done; }, 10000);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_LibraryWatchOf5000)->Unit(benchmark::kMillisecond)->UseRealTime();

const fs::path& modelFile() {
  static const fs::path file = [] {
    const auto path = folder() / "chosen.rnnn";
    testing::writeRnnoiseModel(path);
    return path;
  }();
  return file;
}

void BM_InstallDenoiseModel(benchmark::State& state) {
  const auto target = folder() / "models" / "rnnoise" / "speech.rnnn";
  // Each iteration installs the same source to the same target path, so only the first can find
  // the target folder without the model.
  for (auto _ : state) installDenoiseModel(service().ffmpeg(), modelFile().string(), target);
}
BENCHMARK(BM_InstallDenoiseModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The check alone: FFmpeg opening the model on a tenth of a second of tone.
void BM_ModelCheckByHand(benchmark::State& state) {
  const auto program = service().ffmpeg().ffmpegPath();
  // The null muxer discards the result, which leaves FFmpeg's start-up, the model's loading and a
  // little filtering. The tone is made at 48 kHz, the one rate arnndn works at, so no resampling
  // is added.
  const std::vector<std::string> args{"-hide_banner",
                                      "-nostats",
                                      "-v",
                                      "error",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "sine=d=0.1:r=48000",
                                      "-af",
                                      "arnndn=m=" + modelFile().string(),
                                      "-f",
                                      "null",
                                      "-"};
  ProcessRunOptions options;
  options.captureStdout = false;
  for (auto _ : state) ProcessRunner().run(program, args, options);
}
BENCHMARK(BM_ModelCheckByHand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace tandrel
BENCHMARK_MAIN();
