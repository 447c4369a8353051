// Voice-over takes. Speech: createSpeechTake answered from the library (one
// lookup and a stat) and a new take against a local fake server (request,
// WAV write, ffprobe, row), next to the bare ffprobe of the same file.
// Microphone: from stop to the saved row (FFmpeg's exit after "q", the
// probe, the row) against a private PulseAudio server, next to FFmpeg's exit
// after "q" alone.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "ai/gemini_client.h"
#include "ai/speech_take.h"
#include "audio/audio_library_service.h"
#include "audio/mic_recorder.h"
#include "core/audio_library_repository.h"
#include "core/db/app_database.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/tool_locator.h"
#include "support/fake_http_server.h"
#include "support/pulse_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

ToolLocator systemTools() {
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  return locator;
}

struct SpeechFixture {
  SpeechFixture() {
    const std::string samples(24000 * 2 * 3, '\0');  // 3 s at 24 kHz
    gchar* encoded =
        g_base64_encode(reinterpret_cast<const guchar*>(samples.data()), gsize(samples.size()));
    server.serveStatus(
        "/v1beta/models/gemini-2.5-flash-preview-tts:generateContent", 200,
        std::string(R"({"candidates":[{"content":{"parts":[{"inlineData":{"data":")") + encoded +
            R"(","mimeType":"audio/L16;codec=pcm;rate=24000"}}]}}]})",
        {{"Content-Type", "application/json"}});
    g_free(encoded);
  }
  testing::TempDir dir;
  std::shared_ptr<AppDatabase> db = AppDatabase::open(dir / "tandrel.sqlite");
  std::shared_ptr<AudioLibraryRepository> repository = std::make_shared<AudioLibraryRepository>(db);
  std::shared_ptr<FfmpegService> ffmpeg = std::make_shared<FfmpegService>(systemTools());
  AudioLibraryService service{repository, ffmpeg, dir / "audio"};
  testing::FakeHttpServer server;
  GeminiClient client{"k", AiModels{}, nullptr, GeminiClientOptions{.baseUrl = server.url()}};
};

void BM_SpeechTakeFromLibrary(benchmark::State& state) {
  SpeechFixture f;
  createSpeechTake(f.service, f.client, "", "The same words again", "Kore");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        createSpeechTake(f.service, f.client, "", "The same words again", "Kore"));
  }
}
BENCHMARK(BM_SpeechTakeFromLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeechTakeNew(benchmark::State& state) {
  SpeechFixture f;
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        createSpeechTake(f.service, f.client, "", "Words " + std::to_string(n++), "Kore"));
  }
}
BENCHMARK(BM_SpeechTakeNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ProbeOfATake(benchmark::State& state) {
  SpeechFixture f;
  const AudioLibraryRow row = createSpeechTake(f.service, f.client, "", "Probe me", "Kore");
  for (auto _ : state) benchmark::DoNotOptimize(f.ffmpeg->probe(row.path));
}
BENCHMARK(BM_ProbeOfATake)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Records 1 s, then measures stop (and, with argument 1, the probe and the
// row as the dialog saves a take).
void BM_MicStopToSavedRow(benchmark::State& state) {
  testing::PulseServer pulse;
  if (!pulse.available()) {
    state.SkipWithError("no pulseaudio");
    return;
  }
  SpeechFixture f;
  const bool save = state.range(0) != 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto recorder = MicRecorder::create(systemTools());
    const std::string path = (f.dir / "audio" / ("rec_" + std::to_string(n++) + ".wav")).string();
    bool started = false;
    recorder->start(path, [&](std::exception_ptr) { started = true; });
    runMainLoopUntil([&] { return started; }, 20000);
    runMainLoopUntil([] { return false; }, 1000);
    state.ResumeTiming();
    bool stopped = false;
    recorder->stop([&](std::exception_ptr) { stopped = true; });
    runMainLoopUntil([&] { return stopped; }, 20000);
    if (save) {
      const MediaProbe probe = f.ffmpeg->probe(path);
      benchmark::DoNotOptimize(
          addAudioLibraryItem(*f.repository, probe.durationMs, "voiceOver", path, "Take"));
    }
  }
}
BENCHMARK(BM_MicStopToSavedRow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
