// The audio analyses against FFmpeg's own decode of the same file, run in the
// same process so machine load hits both alike: decoding 3 minutes of AAC
// music to mono samples, the beat analysis and the remix plan of those
// samples, and the sync of two 5-minute recordings at 8 kHz.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_sync.h"
#include "audio/beat_analysis.h"
#include "audio/pcm_decode.h"
#include "audio/remix_plan.h"
#include "bench_files.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

fs::path workFolder() {
  // The static is initialised on the first call, so the folder is set up once and every later call
  // gets the same path.
  static const auto folder = benchFolder("audio");
  return folder;
}

FfmpegService service() { return FfmpegService(ToolLocator::create("", {})); }

// 3 minutes of 120 BPM clicks over a chord, stereo AAC at 160 kbit/s.
const std::string& threeMinutesOfMusic() {
  // mod(t,0.5) restarts twice a second, which makes 120 clicks a minute. Each is a 1 kHz tone that
  // lt() cuts off after 30 ms, by when the decay has brought it to about 2% of its start.
  static const std::string clicks =
      "0.7*sin(2*PI*1000*t)*exp(-mod(t,0.5)/0.008)*lt(mod(t,0.5),0.03)";
  static const std::string chord = "0.1*sin(2*PI*220*t)+0.08*sin(2*PI*277*t)";
  // The quotes keep the commas inside the expressions from splitting the filter graph. The bar
  // separates the channels: clicks and two tones on the left, a single 330 Hz tone on the right.
  static const auto file =
      madeOnce(workFolder(), "music.m4a",
               {"-f", "lavfi", "-i",
                "aevalsrc='" + clicks + "+" + chord + "|0.1*sin(2*PI*330*t)':s=44100:d=180", "-f",
                "mp4", "-c:a", "aac", "-b:a", "160k"});
  return file;
}

// 5 minutes of pink-noise bursts, and the same 1.5 s later.
const std::string& fiveMinutes(bool late) {
  // The fixed seed gives the same noise each time the file is made. gt() yields 1 or 0, and
  // eval=frame computes it again for every audio frame, which turns steady noise into bursts and
  // silences.
  static const auto early =
      madeOnce(workFolder(), "talk.wav",
               {"-f", "lavfi", "-i", "anoisesrc=c=pink:r=48000:a=0.5:d=300:seed=7", "-af",
                "volume='gt(sin(2*PI*1.3*t)+sin(2*PI*0.7*t+1),0.4)':eval=frame", "-f", "wav"});
  // Derived from the early file, which therefore has to be initialised first. The first call makes
  // both files, whichever one it asks for.
  static const auto delayed = madeOnce(
      workFolder(), "talk-late.wav", {"-i", early, "-af", "adelay=delays=1500:all=1", "-f", "wav"});
  return late ? delayed : early;
}

void plainDecode(const std::string& source, int rate) {
  const auto program = service().ffmpegPath();
  const auto out = (workFolder() / "plain.f32").string();
  ProcessRunOptions options;
  // The samples go to a file, so there is no output to collect. The -y option lets each run
  // overwrite the file of the one before.
  options.captureStdout = false;
  ProcessRunner().run(program,
                      {"-hide_banner", "-loglevel", "error", "-y", "-i", source, "-vn", "-af",
                       "aresample=async=1:first_pts=0", "-ac", "1", "-ar", std::to_string(rate),
                       "-f", "f32le", out},
                      options);
}

const PcmSamples& musicSamples() {
  // Decoded once and shared by the beat and remix benchmarks, both of which fetch it before their
  // timed loops.
  static const auto samples = decodeMonoPcm(service(), threeMinutesOfMusic());
  return samples;
}

void BM_PlainFfmpegDecodeMusic(benchmark::State& state) {
  const auto& source = threeMinutesOfMusic();
  for (auto _ : state) plainDecode(source, 11025);
}
// Real time is needed because the decoding runs in a child process, whose CPU time is not part of
// this process's own.
BENCHMARK(BM_PlainFfmpegDecodeMusic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DecodeMonoPcmMusic(benchmark::State& state) {
  const auto ffmpeg = service();
  const auto& source = threeMinutesOfMusic();
  for (auto _ : state) benchmark::DoNotOptimize(decodeMonoPcm(ffmpeg, source));
}
BENCHMARK(BM_DecodeMonoPcmMusic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_AnalyzeBeatsMusic(benchmark::State& state) {
  const auto& samples = musicSamples();
  for (auto _ : state) benchmark::DoNotOptimize(analyzeBeats(samples));
}
BENCHMARK(BM_AnalyzeBeatsMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanRemixMusic(benchmark::State& state) {
  // The analysis is done once outside the loop, so only the planning is timed, for each target
  // registered below.
  const auto analysis = analyzeBeats(musicSamples());
  const int64_t target = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(planRemix(analysis, target));
  state.counters["beats"] = static_cast<double>(analysis.beatTimesMs.size());
}
BENCHMARK(BM_PlanRemixMusic)->Arg(120000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_PlainFfmpegDecodeTwoTalks(benchmark::State& state) {
  for (auto _ : state) {
    plainDecode(fiveMinutes(false), 8000);
    plainDecode(fiveMinutes(true), 8000);
  }
}
BENCHMARK(BM_PlainFfmpegDecodeTwoTalks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_EstimateSyncOffsetTalks(benchmark::State& state) {
  // Both recordings are decoded before the loop. At 8,000 samples a second the 1.5 s delay puts b
  // 12,000 samples behind a.
  const auto a = decodeMonoPcm(service(), fiveMinutes(false), 8000);
  const auto b = decodeMonoPcm(service(), fiveMinutes(true), 8000);
  for (auto _ : state) benchmark::DoNotOptimize(estimateSyncOffsetMs(a, b));
}
BENCHMARK(BM_EstimateSyncOffsetTalks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
