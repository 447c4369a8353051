// Applying an overlay template to a long reel: 300 segments, 50 template
// texts and 50 template images, with a two-entry pattern.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "timeline/overlay_template.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// 300 segments of 2000 ms come to 600,000 ms of source, the same number as the ref of
// bigTemplate().
Reel longReel() {
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 300; ++i) {
    ReelSegment segment;
    segment.id = "s" + std::to_string(i);
    segment.assetId = "a";
    segment.startMs = 0;
    segment.endMs = 2000;
    segments.push_back(segment);
  }
  Reel reel;
  reel.id = "r";
  reel.segments = segments;
  return reel;
}

// Overlay ids must differ, since the anchors are keyed by them, and each trackId must name one of
// the two tracks added after the loop.
OverlayTemplate bigTemplate() {
  OverlayTemplate t;
  t.id = "t";
  t.ref = 600'000;
  std::vector<TextOverlay> texts;
  std::vector<ImageOverlay> images;
  for (int i = 0; i < 50; ++i) {
    TextOverlay text;
    text.id = "tpl-t" + std::to_string(i);
    text.trackId = "tpl-text";
    text.text = "{judul} part " + std::to_string(i) + " {ajakan}";
    // One text and one image start together every 10 s; the last pair runs from 490,000 to
    // 493,000, still inside ref.
    text.start = int64_t(i) * 10'000;
    text.end = text.start + 3000;
    texts.push_back(text);
    ImageOverlay image;
    image.id = "tpl-i" + std::to_string(i);
    image.trackId = "tpl-logo";
    // Even images take their path from a placeholder and odd ones carry a fixed path, so both
    // forms are applied.
    image.path = i % 2 == 0 ? "{logo}" : "/pictures/p" + std::to_string(i) + ".png";
    image.start = text.start;
    image.end = text.end;
    images.push_back(image);
    // Anchors are set for only some overlays: images 0, 3, 6 and so on get end, texts 0, 5, 10 and
    // so on get whole, and the others have no entry in the map.
    if (i % 3 == 0) t.anchors[image.id] = TemplateAnchor::end;
    if (i % 5 == 0) t.anchors[text.id] = TemplateAnchor::whole;
  }
  t.look.texts = texts;
  t.look.images = images;
  Track text{"tpl-text", TrackKind::text};
  Track logo{"tpl-logo", TrackKind::sticker};
  t.look.tracks = std::vector<Track>{text, logo};
  SegmentSettings first;
  first.transition = TransitionType::fade;
  SegmentSettings second;
  second.zoomEnd = 1.1;
  t.pattern = {first, second};
  return t;
}

void BM_ApplyOverlayTemplate(benchmark::State& state) {
  const Reel reel = longReel();
  const OverlayTemplate t = bigTemplate();
  const ReelComposition composition;
  // The keys are the names inside the braces of the template's texts and paths, so all three
  // placeholders have a value.
  const std::map<std::string, std::string> values{
      {"judul", "Title"}, {"ajakan", "Follow"}, {"logo", "/brand/logo.png"}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(applyOverlayTemplate(t, composition, reel, values));
  }
}
BENCHMARK(BM_ApplyOverlayTemplate)->Unit(benchmark::kMicrosecond);

// The anchor: the layout of the reel, which applying computes once.
void BM_TemplateReelLength(benchmark::State& state) {
  // The same reel and empty composition as in BM_ApplyOverlayTemplate, so this time can be set
  // against the whole of applying.
  const Reel reel = longReel();
  const ReelComposition composition;
  for (auto _ : state) benchmark::DoNotOptimize(templateReelLength(reel, composition));
}
BENCHMARK(BM_TemplateReelLength)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
