#pragma once

#include <cstdint>
#include <optional>

#include "preview/preview_scene.h"

namespace tandrel {

struct EffectClip;

// Horizontal scan lines: one black band of `thickness` pixels every
// `spacing` pixels from the top, at `alpha`.
struct ScanlinePainter {
  double spacing = 0;
  double thickness = 0;
  double alpha = 0;

  // Nothing when spacing is not above 0.
  void paint(cairo_t* cr, double width, double height) const;
  bool shouldRepaint(const ScanlinePainter& old) const;
};

// Film grain: round(width · height / 60 · density) squares of 1.5 pixels at
// positions drawn from a generator seeded with `seed`, each black or white
// at 35 % opacity. The same seed draws the same pattern.
struct FilmGrainPainter {
  int64_t seed = 0;
  double density = 0;

  void paint(cairo_t* cr, double width, double height) const;
  bool shouldRepaint(const FilmGrainPainter& old) const;
};

// What an effect reads of the build: the time shown (ms), the canvas size in
// logical pixels, the reel's output width and the view's device pixel
// ratio. Effects of an overlay clip use the canvas too.
struct EffectContext {
  int64_t timeMs = 0;
  CanvasSize canvas;
  int outputWidth = 1080;
  double devicePixelRatio = 1;

  // The box the picture fills when it is not the canvas (an overlay clip's).
  std::optional<CanvasRect> pictureBox{};

  // Canvas pixels per output pixel.
  double scale() const { return canvas.width / outputWidth; }
  CanvasRect box() const {
    return pictureBox.value_or(CanvasRect{0, 0, canvas.width, canvas.height});
  }
};

}  // namespace tandrel
