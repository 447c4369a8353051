#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "transcribe/transcript.h"
#include "transcribe/transcript_search.h"
#include "transcribe/whisper_output.h"
#include "transcribe/word_index.h"

namespace tandrel {
namespace {

constexpr int kWords = 20'000;
constexpr int kWordsPerSegment = 20;

std::string stamp(long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3'600'000, ms / 60'000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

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
    long time = 0;
    int id = 0;
    for (int segment = 0; segment < kWords / kWordsPerSegment; ++segment) {
      const long start = time;
      std::string text;
      std::string tokens;
      appendToken(tokens, "[_BEG_]", start, start, 50364, "0.987", false);
      for (int w = 0; w < kWordsPerSegment; ++w) {
        const int n = segment * kWordsPerSegment + w;
        const bool cjk = n % 17 == 0;
        const bool split = n % 5 < 3;
        const std::string head = cjk ? " \xE4\xBD\xA0" : " kata" + std::to_string(n % 97);
        const std::string tail = cjk ? "\xE5\xA5\xBD" : "nya";
        const bool last = w + 1 == kWordsPerSegment;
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
    const auto matches = findPhraseMatches(index, "Kata12nya, kata13 ka");
    found = matches.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["words"] = double(index.size());
  state.counters["matches"] = double(found);
}
BENCHMARK(BM_FindPhraseMatches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
