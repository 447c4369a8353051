/*
 * Measures transcription work with Google Benchmark in two groups. The first builds one synthetic
 * whisper JSON text in memory and times parsing it, finding a word by time and searching a phrase,
 * with no outside program. The second prepares a temporary folder with a tiny model and a
 * generated tone, then times whisper-cli run directly, the service around it and the audio
 * extraction that feeds it. Both inputs are function-local statics, built on first use ahead of
 * the timed loops and shared from then on.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "core/tool_locator.h"
#include "support/tiny_whisper_model.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_search.h"
#include "transcribe/whisper_output.h"
#include "transcribe/whisper_service.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

constexpr int kWords = 20'000;
constexpr int kWordsPerSegment = 20;

// Splits milliseconds into hours, minutes, seconds and the rest: 5,840,000 becomes 01:37:20,000.
std::string stamp(long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3'600'000, ms / 60'000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// The text goes in unescaped, so it must hold no quotes or backslashes. p comes as a string so
// that forms such as 4.8e-05 reach the JSON as written. t_dtw is from in hundredths of a second
// plus 3: 340 ms gives 37.
void appendToken(std::string& out, const std::string& text, long from, long to, int id,
                 const char* p, bool last) {
  out += "\t\t\t\t{\n\t\t\t\t\t\"text\": \"" + text + "\",\n";
  out += "\t\t\t\t\t\"timestamps\": {\n\t\t\t\t\t\t\"from\": \"" + stamp(from) +
         "\",\n\t\t\t\t\t\t\"to\": \"" + stamp(to) + "\"\n\t\t\t\t\t},\n";
  out += "\t\t\t\t\t\"offsets\": {\n\t\t\t\t\t\t\"from\": " + std::to_string(from) +
         ",\n\t\t\t\t\t\t\"to\": " + std::to_string(to) + "\n\t\t\t\t\t},\n";
  out += "\t\t\t\t\t\"id\": " + std::to_string(id) + ",\n\t\t\t\t\t\"p\": " + p +
         ",\n\t\t\t\t\t\"t_dtw\": " + std::to_string(from / 10 + 3) + "\n\t\t\t\t}";
  out += last ? "\n" : ",\n";
}

// whisper-cli 1.9's full JSON for 20,000 words in segments of 20: tab
// indents, every token with its stamps, offsets, id, p and t_dtw; about
// three words in five come in two pieces, some words are CJK.
const std::string& sampleOutput() {
  static const std::string output = [] {
    std::string out =
        "{\n\t\"systeminfo\": \"AVX = 1 | AVX2 = 1\",\n\t\"model\": {\n\t\t\"type\": \"base\"\n\t},"
        "\n\t\"params\": {\n\t\t\"model\": \"models/ggml-base.bin\",\n\t\t\"language\": \"auto\","
        "\n\t\t\"translate\": false\n\t},\n\t\"result\": {\n\t\t\"language\": \"id\"\n\t},"
        "\n\t\"transcription\": [\n";
    // One clock runs through all segments. A word takes 180 ms, a second piece 120 more and the
    // gap 40; with 12 of 20 words split, a segment lasts 20 * 220 + 12 * 120 = 5,840 ms, and the
    // 1,000 segments 5,840,000.
    long time = 0;
    int id = 0;
    for (int segment = 0; segment < kWords / kWordsPerSegment; ++segment) {
      const long start = time;
      std::string text;
      std::string tokens;
      // This marker has no length and stays out of the segment text; it also means the tokens
      // outnumber the word pieces.
      appendToken(tokens, "[_BEG_]", start, start, 50364, "0.987", false);
      for (int w = 0; w < kWordsPerSegment; ++w) {
        const int n = segment * kWordsPerSegment + w;
        const bool cjk = n % 17 == 0;
        const bool split = n % 5 < 3;
        // Only the head starts with a space, so head and tail read as one word: " kata12" and
        // "nya" give " kata12nya".
        const std::string head = cjk ? " \xE4\xBD\xA0" : " kata" + std::to_string(n % 97);
        const std::string tail = cjk ? "\xE5\xA5\xBD" : "nya";
        const bool last = w + 1 == kWordsPerSegment;
        // The head ends the token array only if no tail follows it; otherwise it needs the comma.
        appendToken(tokens, head, time, time + 180, ++id % 50000, "0.912345", !split && last);
        text += head;
        time += 180;
        if (split) {
          appendToken(tokens, tail, time, time + 120, ++id % 50000, "4.8e-05", last);
          text += tail;
          time += 120;
        }
        time += 40;
      }
      out += "\t\t{\n\t\t\t\"timestamps\": {\n\t\t\t\t\"from\": \"" + stamp(start) +
             "\",\n\t\t\t\t\"to\": \"" + stamp(time) + "\"\n\t\t\t},\n";
      out += "\t\t\t\"offsets\": {\n\t\t\t\t\"from\": " + std::to_string(start) +
             ",\n\t\t\t\t\"to\": " + std::to_string(time) + "\n\t\t\t},\n";
      out += "\t\t\t\"text\": \"" + text + "\",\n\t\t\t\"tokens\": [\n" + tokens + "\t\t\t]\n\t\t}";
      // JSON allows no comma after the last element.
      out += segment + 1 == kWords / kWordsPerSegment ? "\n" : ",\n";
    }
    out += "\t]\n}\n";
    return out;
  }();
  return output;
}

void BM_ParseWhisperOutput(benchmark::State& state) {
  const auto& output = sampleOutput();
  std::size_t words = 0;
  for (auto _ : state) {
    const auto transcript = parseWhisperOutput(output);
    // Reset on each pass, so the counter reports the words of one parse and not a running sum.
    words = 0;
    for (const auto& segment : transcript.segments) words += segment.words.size();
    benchmark::DoNotOptimize(words);
  }
  state.counters["bytes"] = double(output.size());
  state.counters["words"] = double(words);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(output.size()));
}
BENCHMARK(BM_ParseWhisperOutput)->Unit(benchmark::kMillisecond);

void BM_WordIndexAt(benchmark::State& state) {
  const WordIndex index(parseWhisperOutput(sampleOutput()));
  const int64_t end = index.words().back().end;
  int64_t t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.indexAt(t));
    // The stride jumps over many words and wraps at the end of the last one, which spreads the
    // lookups over the whole timeline instead of repeating one spot.
    t = (t + 7919) % end;
  }
  state.counters["words"] = double(index.size());
}
BENCHMARK(BM_WordIndexAt);

// A three-word query over the 20,000 words (the last one a prefix), as a
// search in the transcript editor runs it.
void BM_FindPhraseMatches(benchmark::State& state) {
  const WordIndex index(parseWhisperOutput(sampleOutput()));
  std::size_t found = 0;
  for (auto _ : state) {
    // Words 12, 13 and 14 of the sample are kata12nya, kata13 and kata14, so the phrase occurs
    // there. The pattern comes back every 485 words (5 * 97), except where a CJK word falls into
    // it.
    const auto matches = findPhraseMatches(index, "Kata12nya, kata13 ka");
    found = matches.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["words"] = double(index.size());
  state.counters["matches"] = double(found);
}
BENCHMARK(BM_FindPhraseMatches)->Unit(benchmark::kMillisecond);

// The real whisper-cli of the bundle (tools/setup builds it) with the tiny
// test model on 30 seconds of sound: the service end to end against the
// same program runs by hand. With this model the program refuses the DTW
// preset, so the service's first attempt fails and it runs again without;
// BM_WhisperCliRefusedDtw is that attempt alone.
namespace fs = std::filesystem;

// Members initialize in the order of declaration, so folder has to stay ahead of the paths built
// from it.
struct RealWhisper {
  fs::path folder = fs::temp_directory_path() / "tandrel_bench_whisper";
  fs::path program = fs::path(TANDREL_BUNDLE_DIR) / "bin" / "whisper-cli";
  fs::path model = folder / "ggml-base.bin";
  fs::path source = folder / "speech.m4a";
  fs::path wav = folder / "speech_16k.wav";

  RealWhisper() {
    // The tiny model's steps are so short that spinning OpenMP workers
    // decide the time on a busy machine; sleeping ones measure the program.
    setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    fs::create_directories(folder);
    testing::writeTinyWhisperModel(model);
    // The tone is encoded to AAC so that extraction has a compressed source to decode. With -y a
    // file left by an earlier run is overwritten.
    ProcessRunner().run("ffmpeg",
                        {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=30",
                         "-c:a", "aac", source.string()});
    extract();
  }
  // The constructor calls this once, after the source exists, to give the whisper runs their
  // input; BM_SpeechAudioExtraction repeats it as its timed work, writing to the same path.
  void extract() const {
    FfmpegService(ToolLocator::create("", {}))
        .extractSpeechAudio(source.string(), wav.string(), std::nullopt, 30'000, nullptr);
  }
  // dtw switches both the preset name and the final flag, so the two stay in step. base is the
  // path of wav without its extension.
  std::vector<std::string> args(bool dtw) const {
    const auto base = (folder / "speech_16k").string();
    return buildWhisperArgs(dtw ? std::optional<std::string>("base") : std::nullopt, "auto",
                            model.string(), base, whisperThreadCount(), wav.string(), dtw);
  }
  bool available() const { return isExecutableFile(program.string()); }
};

// The first caller pays for the setup, before its timed loop. On null the benchmark is already
// marked as skipped, and the caller must return without entering its loop.
const RealWhisper* realWhisper(benchmark::State& state) {
  static const RealWhisper whisper;
  if (!whisper.available()) {
    state.SkipWithError("whisper-cli is not in the bundle (tools/setup could not build it)");
    return nullptr;
  }
  return &whisper;
}

void runByHand(const RealWhisper& whisper, bool dtw) {
  ProcessRunOptions options;
  options.captureStdout = false;
  // The run with DTW is expected to fail; an exception here would end the benchmark instead of
  // timing the refusal.
  options.throwOnError = false;
  ProcessRunner().run(whisper.program.string(), whisper.args(dtw), options);
}

void BM_WhisperCliByHand(benchmark::State& state) {
  const auto* whisper = realWhisper(state);
  if (!whisper) return;
  for (auto _ : state) runByHand(*whisper, false);
}
// The work happens in a child process, which the CPU time of this one leaves out, so wall-clock
// time is what counts. The fixed 10 iterations keep these slow runs bounded.
BENCHMARK(BM_WhisperCliByHand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_WhisperCliRefusedDtw(benchmark::State& state) {
  const auto* whisper = realWhisper(state);
  if (!whisper) return;
  for (auto _ : state) runByHand(*whisper, true);
}
BENCHMARK(BM_WhisperCliRefusedDtw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_WhisperServiceTranscribe(benchmark::State& state) {
  const auto* whisper = realWhisper(state);
  if (!whisper) return;
  auto locator = ToolLocator::create("", {});
  // Points the service at the same binary that runByHand starts, so the difference between the
  // timings comes from the service and not from another build.
  locator.overrides[Tool::whisper] = whisper->program.string();
  const WhisperService service(locator);
  std::size_t segments = 0;
  for (auto _ : state) {
    const auto transcript =
        service.transcribe(CancelToken(), "auto", WhisperModel::base, whisper->model, nullptr,
                           ProcessPriority::normal, whisper->wav);
    segments = transcript.segments.size();
  }
  state.counters["segments"] = double(segments);
}
BENCHMARK(BM_WhisperServiceTranscribe)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The audio step the transcription job runs before the service.
void BM_SpeechAudioExtraction(benchmark::State& state) {
  const auto* whisper = realWhisper(state);
  if (!whisper) return;
  for (auto _ : state) whisper->extract();
}
BENCHMARK(BM_SpeechAudioExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
