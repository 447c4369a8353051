// Waveform extraction of a 60-minute source and the filmstrip step of a 60 s
// 1080p source, each against the plain FFmpeg command it wraps, run in the
// same process so machine load hits both alike; and the envelope of an hour
// of PCM read in pieces against reading it whole.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "bench_files.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "media/media_analysis.h"
#include "media/waveform_extract.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The static keeps one folder for the whole run, so the sources and outputs of all benchmarks here
// land side by side.
fs::path workFolder() {
  static const auto folder = benchFolder("waveform");
  return folder;
}

// The hand-run benchmarks take their program path from here too, so both sides of a pair start the
// same FFmpeg.
FfmpegService service() { return FfmpegService(ToolLocator::create("", {})); }

// 60 minutes of stereo AAC.
const std::string& hourOfSound() {
  // Made on the first call, which each caller places before its timing loop, so encoding the
  // source is not measured.
  static const auto file =
      madeOnce(workFolder(), "hour.m4a",
               {"-f", "lavfi", "-i", "sine=frequency=220:duration=3600", "-f", "lavfi", "-i",
                "sine=frequency=330:duration=3600", "-filter_complex", "[0:a][1:a]amerge=inputs=2",
                "-c:a", "aac", "-b:a", "128k"});
  return file;
}

// 60 seconds of 1080p H.264 at 30 fps with 2-second keyframe spacing.
const std::string& minuteOf1080p() {
  static const auto file =
      madeOnce(workFolder(), "minute.mp4",
               {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60", "-c:v",
                "libx264", "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p"});
  return file;
}

void BM_ExtractWaveformHour(benchmark::State& state) {
  const auto ffmpeg = service();
  const auto& source = hourOfSound();
  const auto wave = (workFolder() / "hour.wave").string();
  for (auto _ : state) benchmark::DoNotOptimize(extractWaveform(ffmpeg, source, wave));
}
// Wall time, because the work happens in a child process whose CPU time the benchmark's own thread
// would not show.
BENCHMARK(BM_ExtractWaveformHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The baseline stops at raw samples: mono 16-bit at 4 kHz, 3600 x 4000 x 2 bytes, with no envelope
// computed from them.
void BM_PlainFfmpegPcmHour(benchmark::State& state) {
  const auto program = service().ffmpegPath();
  const auto& source = hourOfSound();
  const auto pcm = (workFolder() / "plain.pcm").string();
  ProcessRunOptions options;
  options.priority = ProcessPriority::low;
  for (auto _ : state) {
    // "-y" matters from the second iteration on: plain.pcm exists by then, and with "-nostdin"
    // FFmpeg would quit instead of asking.
    ProcessRunner().run(
        program,
        {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", source, "-vn", "-af",
         "aresample=async=1:first_pts=0", "-ac", "1", "-ar", "4000", "-f", "s16le", pcm},
        options);
  }
}
BENCHMARK(BM_PlainFfmpegPcmHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// An hour of 4 kHz PCM (28.8 MB) with a changing level.
const std::string& hourOfPcm() {
  static const auto file = [] {
    const auto path = (workFolder() / "hour.pcm").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // One second of sound: 4000 samples of 2 bytes.
    std::vector<char> second(8000);
    for (int s = 0; s < 3600; ++s) {
      // Shifting the byte pattern by s makes each second differ from the one before. Second 0
      // starts 0, 31, 62, 93, which as little-endian samples is 7936 and 23870; second 1 starts 1,
      // 32.
      for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<char>((i * 31 + s) & 0xff);
      out.write(second.data(), static_cast<std::streamsize>(second.size()));
    }
    // The stream is closed as the lambda returns, so the file is complete before a benchmark opens
    // it.
    return path;
  }();
  return file;
}

void BM_EnvelopeInPieces(benchmark::State& state) {
  const auto& pcm = hourOfPcm();
  // The rate must match the 4000 samples a second that hourOfPcm() writes.
  for (auto _ : state) benchmark::DoNotOptimize(waveformOfPcmFile(pcm, 4000));
}
BENCHMARK(BM_EnvelopeInPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnvelopeReadWhole(benchmark::State& state) {
  const auto& pcm = hourOfPcm();
  for (auto _ : state) {
    std::ifstream in(pcm, std::ios::binary);
    // Opening and reading sit inside the loop, so file access counts here as it does for the
    // version in pieces. The extra parentheses keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(WaveformData::fromPcm(bytes, 4000));
  }
}
BENCHMARK(BM_EnvelopeReadWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilmstripStep(benchmark::State& state) {
  const auto ffmpeg = service();
  const auto& source = minuteOf1080p();
  const auto strip = (workFolder() / "strip.jpg").string();
  ProcessRunOptions options;
  options.priority = ProcessPriority::low;
  // 60000 is the source's length in milliseconds; the plain command gets the same value.
  for (auto _ : state) writeFilmstrip(ffmpeg, source, 60000, strip, options);
}
BENCHMARK(BM_FilmstripStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainFilmstripCommand(benchmark::State& state) {
  const auto program = service().ffmpegPath();
  const auto& source = minuteOf1080p();
  const auto strip = (workFolder() / "plain_strip.jpg").string();
  ProcessRunOptions options;
  options.priority = ProcessPriority::low;
  // Same argument builder, length and priority as BM_FilmstripStep, so the difference between the
  // two is what writeFilmstrip adds.
  for (auto _ : state)
    ProcessRunner().run(program, filmstripArguments(source, 60000, strip), options);
}
BENCHMARK(BM_PlainFilmstripCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
