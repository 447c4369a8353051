#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "transcribe/subtitle_import.h"
#include "transcribe/transcript.h"

namespace tandrel {
namespace {

constexpr int kWords = 20'000;
constexpr int kWordsPerCue = 15;  // 7 or 8 words per timed cue on average
constexpr long kLengthMs = 108L * 60'000;

std::string stamp(long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", ms / 3'600'000, ms / 60'000 % 60,
                ms / 1000 % 60, ms % 1000);
  return text;
}

// A 1.8-hour word-timed WebVTT as automatic captions write it: every timed
// cue repeats the previous line before its own word-timed line, and a 10 ms
// cue holding the finished line follows it (rolling captions).
const std::string& sampleVtt() {
  static const std::string text = [] {
    std::string out = "WEBVTT\nKind: captions\nLanguage: en\n\n";
    const int cues = kWords * 2 / kWordsPerCue;
    const long step = kLengthMs / cues;
    std::string previous = " ";
    int word = 0;
    for (int cue = 0; cue < cues && word < kWords; ++cue) {
      const long start = cue * step;
      const long end = start + step - 10;
      const int count = cue % 2 == 0 ? 7 : 8;
      std::string timed;
      std::string plain;
      for (int i = 0; i < count && word < kWords; ++i, ++word) {
        const std::string w = "word" + std::to_string(word % 997);
        if (i == 0) {
          timed += w;
        } else {
          timed += "<" + stamp(start + i * (step / count)) + "><c> " + w + "</c>";
        }
        plain += (i ? " " : "") + w;
      }
      out += stamp(start) + " --> " + stamp(end) + " align:start position:0%\n";
      out += previous + "\n" + timed + "\n\n";
      out += stamp(end) + " --> " + stamp(end + 10) + " align:start position:0%\n";
      out += plain + "\n \n\n";
      previous = plain;
    }
    return out;
  }();
  return text;
}

void BM_ParseWordTimedWebVtt(benchmark::State& state) {
  const auto& text = sampleVtt();
  for (auto _ : state) {
    auto transcript = parseSubtitleFile(text, "auto.en.vtt");
    benchmark::DoNotOptimize(transcript);
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseWordTimedWebVtt)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
