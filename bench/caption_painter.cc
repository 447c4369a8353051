// One busy preview frame of lettering: a caption cue, its second-track cue
// and four animated text overlays, all outlined and shadowed, on a 540 × 960
// canvas.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/caption_track.h"
#include "preview/caption_painter.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

// Times caption and overlay drawing into an in-memory image at successive playback times. The
// composition and cues are built once, and only the painter is made anew for each frame. A cue's
// words start 300 ms apart and last 280 ms, so five words from 0 end at 1480 ms.
CaptionCue cueOf(int64_t start, const std::vector<std::string>& words) {
  CaptionCue cue;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const int64_t s = start + int64_t(i) * 300;
    cue.words.push_back({s, s + 280, words[i]});
  }
  return cue;
}

void BM_CaptionPainterBusyFrame(benchmark::State& state) {
  ReelComposition composition;
  composition.captions.enabled = true;
  composition.captions.highlight = CaptionHighlight::popWord;
  composition.captions.keywords = {"deal"};
  CaptionTranslation translation;
  translation.language = "id";
  composition.captions.translation = translation;
  const std::vector<CaptionCue> cues{cueOf(0, {"this", "deal", "is", "really", "good"})};
  const std::vector<CaptionCue> second{cueOf(0, {"ini", "sangat", "bagus"})};
  std::vector<TextOverlay> texts;
  const TextAnimation animations[] = {TextAnimation::fade, TextAnimation::pop,
                                      TextAnimation::wordPop, TextAnimation::slideUp};
  for (int i = 0; i < 4; ++i) {
    TextOverlay text;
    text.id = "t" + std::to_string(i);
    text.text = "Overlay number " + std::to_string(i) + " here";
    text.start = 0;
    text.end = 5000;
    text.y = 0.1 + 0.15 * i;
    text.animation = animations[i];
    // Overlays 0 and 2 pulse, 1 and 3 wiggle, so both loops are in the frame.
    text.loop = i % 2 == 0 ? TextLoop::pulse : TextLoop::wiggle;
    text.style.size = 56;
    texts.push_back(text);
  }
  composition.texts = texts;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 540, 960);
  cairo_t* cr = cairo_create(surface);
  int64_t t = 600;
  for (auto _ : state) {
    // Erases the previous frame to transparent. The restore brings back the normal operator;
    // without it the painter's own drawing would erase too.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    // Every frame a new time, as in playback: the pop and loops move.
    CaptionPainter{&composition, cues, second, t, 1080}.paint(cr, {540, 960});
    // Completes any pending drawing inside the timed iteration.
    cairo_surface_flush(surface);
    // Runs 600, 633 and so on to 1425, then starts again at 600, which keeps the time within the
    // first cue's 0 to 1480 ms and the overlays' 0 to 5000 ms.
    t = t >= 1400 ? 600 : t + 33;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CaptionPainterBusyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
