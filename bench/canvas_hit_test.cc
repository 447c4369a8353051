// The hit test of one pointer position on a busy canvas: what every canvas
// drag update and tap costs before its commit.
#include <benchmark/benchmark.h>

#include "null_reel_store.h"

#include "captions/text_paragraph.h"
#include "core/db/row_records.h"
#include "preview/canvas_geometry.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// 50 texts, 100 images and 100 videos on four video tracks and 30 caption
// lines, all showing at 1000 ms, spread so that the point below hits none of
// them and the search runs through every list down to the segment.
std::unique_ptr<TimelineController> busyReel() {
  ReelComposition c;
  std::vector<Track> tracks;
  for (int i = 0; i < 4; ++i) tracks.push_back({.id = "v" + std::to_string(i)});
  tracks.push_back({.id = "t", .kind = TrackKind::text});
  c.tracks = tracks;
  std::vector<TextOverlay> texts;
  for (int i = 0; i < 50; ++i) {
    TextOverlay text{.id = "t" + std::to_string(i),
                     .text = "Title number " + std::to_string(i),
                     .trackId = "t",
                     .start = 0,
                     .end = 5000};
    text.x = 0.2 + 0.01 * (i % 10);
    text.y = 0.05 + 0.004 * i;
    text.rotation = i % 30;
    texts.push_back(text);
  }
  c.texts = texts;
  std::vector<ImageOverlay> images;
  std::vector<VideoClip> videos;
  for (int i = 0; i < 100; ++i) {
    const std::string track = "v" + std::to_string(i % 4);
    images.push_back({.id = "i" + std::to_string(i),
                      .trackId = track,
                      .start = 0,
                      .end = 5000,
                      .x = 0.1 + 0.002 * i,
                      .y = 0.35,
                      .width = 0.05});
    videos.push_back({.id = "c" + std::to_string(i),
                      .trackId = track,
                      .start = 0,
                      .duration = 5000,
                      .x = 0.9 - 0.002 * i,
                      .y = 0.35,
                      .width = 0.05,
                      .assetId = "asset"});
  }
  c.images = images;
  c.videos = videos;
  c.captions.enabled = true;
  std::vector<CaptionLine> lines;
  for (int i = 0; i < 30; ++i) {
    CaptionLine line;
    line.id = "l" + std::to_string(i);
    line.end = 5000;
    line.y = 0.2 + 0.002 * i;
    line.words = std::vector<CaptionWord>{{.text = "caption", .end = 300},
                                          {.text = "line", .start = 300, .end = 600},
                                          {.text = std::to_string(i), .start = 600, .end = 900}};
    lines.push_back(line);
  }
  c.captions.lines = lines;
  Reel reel;
  reel.id = "reel";
  ReelSegment segment;
  segment.id = "s";
  segment.assetId = "asset";
  segment.endMs = 5000;
  reel.segments = std::vector<ReelSegment>{segment};
  return std::make_unique<TimelineController>(std::make_shared<NullReelStore>(),
                                              EditorSnapshot{reel, c});
}

void BM_HitTestCanvas(benchmark::State& state) {
  auto controller = busyReel();
  MediaAssetMap assets;
  assets["asset"].width = 1920;
  assets["asset"].height = 1080;
  const CanvasGeometry geometry{*controller, 1000, {360, 640}, assets};
  const CanvasPoint point{180, 560};
  for (auto _ : state) {
    auto hit = hitTestCanvas(geometry, point);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_HitTestCanvas)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// Laying out a text never measured before (the first hit test after a
// text changes pays this once per text).
void BM_MeasureNewText(benchmark::State& state) {
  CaptionTextStyle style;
  style.family = "Arial";
  style.fontSize = 24;
  style.weight = 800;
  int64_t n = 0;
  for (auto _ : state) {
    auto extent = measureTextParagraph({"Fresh title " + std::to_string(++n), style});
    benchmark::DoNotOptimize(extent);
  }
}
BENCHMARK(BM_MeasureNewText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
