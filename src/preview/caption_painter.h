#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/text_paragraph.h"
#include "preview/canvas_item_frame.h"

namespace tandrel {

struct CaptionTrack;
struct ReelComposition;
struct TextOverlay;

// Draws the captions and text overlays of one time over a canvas, as the
// burned-in script shows them: the visible cues of the caption track and of
// its bilingual second track, then the text overlays on screen, with word
// highlight, keyword colouring, entrance, exit, loops and keyframed motion.
// Sizes stored in output pixels are drawn at canvas width / output width.
// A plain paint routine over its inputs; main thread.
struct CaptionPainter {
  const ReelComposition* composition = nullptr;
  std::span<const CaptionCue> cues{};
  std::span<const CaptionCue> secondCues{};
  int64_t timeMs = 0;
  double outputWidth = 1080;

  void paint(cairo_t* cr, CanvasSize size) const;
  // One cue with its track's look (the line's own look already applied),
  // shown until displayEnd.
  void paintCue(cairo_t* cr, CanvasSize size, const CaptionTrack& track, const CaptionCue& cue,
                int64_t displayEnd, double scale) const;
  void paintTextOverlay(cairo_t* cr, CanvasSize size, const TextOverlay& overlay,
                        double scale) const;
};

// Lays the spans out as one centred paragraph and draws it centred on the
// anchor, turned clockwise by `rotation` degrees and scaled by `scale`:
// each line's box, then the shadow of the outlined text, the behind spans
// (outline strokes), then the fill. Below opacity 1 the whole block is
// composited once at that opacity. Runs of scripts the caption fonts may
// lack take the fallback families the script writer names.
void paintTextBlock(cairo_t* cr, CanvasPoint anchor, const std::vector<TextSpan>& behind,
                    const std::vector<TextSpan>& fill, double rotation, double opacity,
                    double scale);

}  // namespace tandrel
