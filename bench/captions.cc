// Writing caption scripts and building caption lines and cues at the sizes
// of a long reel.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/caption_track.h"
#include "captions/font_library.h"
#include "timeline/ass_subtitle_writer.h"
#include "timeline/caption_cues.h"
#include "timeline/caption_words.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"
#include "transcribe/transcript.h"

namespace tandrel {
namespace {

// 2,000 cues of 8 words, 3 of them keywords in every cue.
std::vector<CaptionCue> manyCues() {
  std::vector<CaptionCue> cues;
  const char* words[] = {"this", "promo", "is", "really", "a", "deal", "for", "everyone"};
  for (int i = 0; i < 2000; ++i) {
    CaptionCue cue;
    // Cues start 2,000 ms apart and the last word ends 1,580 ms into its cue (7 * 200 + 180), so
    // neither cues nor words overlap. Cue 3, for example, runs from 6,000 to 7,580.
    const int64_t start = int64_t(i) * 2000;
    for (int64_t w = 0; w < 8; ++w) {
      cue.words.push_back({start + w * 200, start + w * 200 + 180, words[w]});
    }
    cues.push_back(std::move(cue));
  }
  return cues;
}

// Shared body of both script benchmarks, which differ only in the highlight mode. Track, cues and
// writer are made before the loop, so only build() is timed.
void buildScript(benchmark::State& state, CaptionHighlight highlight) {
  CaptionTrack track;
  track.enabled = true;
  track.highlight = highlight;
  track.keywords = {"promo", "deal", "everyone"};
  const auto cues = manyCues();
  // Faces named as the preview draws them, through the library's cache.
  static const FontLibrary fonts(std::filesystem::temp_directory_path() / "bench-fonts", {});
  // The lambda needs no capture because fonts is static; as a plain local it would have to be
  // captured by reference.
  const AssSubtitleWriter writer(1080, 1920,
                                 [](const std::string& family, int weight, bool italic) {
                                   return fonts.resolveFace(family, weight, italic);
                                 });
  for (auto _ : state) {
    benchmark::DoNotOptimize(writer.build(track, cues, std::nullopt, {}, {}));
  }
}

void BM_AssKaraoke2000Cues(benchmark::State& state) {
  buildScript(state, CaptionHighlight::karaoke);
}
BENCHMARK(BM_AssKaraoke2000Cues)->Unit(benchmark::kMillisecond);

void BM_AssActiveWord16000Events(benchmark::State& state) {
  buildScript(state, CaptionHighlight::activeWord);
}
BENCHMARK(BM_AssActiveWord16000Events)->Unit(benchmark::kMillisecond);

// 100 segments of one source, 200 words of speech each.
struct Timeline {
  Reel reel;
  TimelineLayout layout;
  TranscriptsByAsset transcripts;
};

// The segment count comes from the argument, whatever the name says. Both arguments must be at
// least 1, since front() and back() are called on the word list at the end.
Timeline hundredSegments(int segments, int wordsPerSegment) {
  Timeline t;
  std::vector<ReelSegment> list;
  std::vector<TranscriptWord> words;
  // Each word takes a 300 ms slot, so 200 words give a 60,000 ms segment. Segments lie back to
  // back in the source: segment 2 covers 120,000 to 180,000.
  const int64_t span = int64_t(wordsPerSegment) * 300;
  for (int s = 0; s < segments; ++s) {
    ReelSegment segment;
    segment.id = "s" + std::to_string(s);
    segment.assetId = "asset";
    segment.startMs = int64_t(s) * span;
    segment.endMs = segment.startMs + span;
    list.push_back(segment);
    for (int w = 0; w < wordsPerSegment; ++w) {
      const int64_t at = segment.startMs + int64_t(w) * 300;
      // Every seventh word closes a sentence, counted afresh in each segment. With 40 words these
      // are w = 6, 13, 20, 27 and 34, so the segment's last word (w = 39) has no full stop.
      words.push_back({at, at + 250, (w % 7 == 6) ? "end." : "word", 0.9});
    }
  }
  t.reel.segments = list;
  // The layout is computed from the reel, so the segments must be assigned first.
  t.layout = TimelineLayout::compute(t.reel, ReelComposition{});
  // All words go into one transcript segment spanning the whole source, so transcript segments do
  // not match the reel's cuts.
  t.transcripts["asset"] = std::make_shared<const Transcript>(
      Transcript{TranscriptSource::whisper,
                 {},
                 SharedList<TranscriptSegment>{
                     TranscriptSegment{words.front().start, words.back().end, words}}});
  return t;
}

void BM_BuildCaptionLines20000Words(benchmark::State& state) {
  const Timeline t = hundredSegments(100, 200);
  CaptionTrack track;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildCaptionLines(t.layout, track, t.transcripts));
  }
}
BENCHMARK(BM_BuildCaptionLines20000Words)->Unit(benchmark::kMillisecond);

void BM_BuildCaptionCues2000SyncedLines(benchmark::State& state) {
  // 200 segments of 40 words make 8,000 words, in segments of 12,000 ms.
  const Timeline t = hundredSegments(200, 40);
  CaptionTrack track;
  track.enabled = true;
  track.synced = true;
  // The lines are built once, outside the timing, from the same layout and transcripts the cues
  // are then built from.
  track.lines = SharedList<CaptionLine>(buildCaptionLines(t.layout, track, t.transcripts));
  // Reports the real line count, which depends on how buildCaptionLines splits the words.
  state.counters["lines"] = double(track.lines->size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(buildCaptionCues(t.layout, track, t.transcripts));
  }
}
BENCHMARK(BM_BuildCaptionCues2000SyncedLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
