#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/shared_list.h"
#include "timeline/clip_records.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// Effect parameters. Intensities are clamped to 0..1; pixel sizes scale with
// the frame width relative to 1080.

// Pixelate block size in pixels, at least 2.
int pixelateBlockSize(double intensity, int frameWidth);
// Posterize levels per channel: 8 at intensity 0, 3 at 1.
int posterizeLevels(double intensity);

struct EffectNoise {
  bool glitch = false;  // the glitch form: green shifts vertically too
  int strength = 0;     // noise strength
  int shift = 0;        // horizontal red/blue shift in pixels
};
// For rgbSplit, glitch, filmGrain and vhs; nothing for other effects.
std::optional<EffectNoise> effectNoiseParams(EffectType type, double intensity, int frameWidth);

struct Scanlines {
  double alpha = 0;  // darkness of the lines
  int spacing = 2;   // pixels between lines
  int thickness = 1;
};
Scanlines scanlineParams(double intensity, int frameWidth);

// Row-major 3×3 mix between identity (intensity 0) and the sepia matrix (1).
std::array<double, 9> sepiaMatrix(double intensity);

// The zoom factor expression of zoomIn, reaching 1 + 0.3 × intensity at the
// end of the clip.
std::string zoomInFactor(const EffectClip& clip);

// The filter text of an effect; nothing for the motion effects (shake,
// zoomPulse, zoomIn). A windowed effect is enabled only within its span.
std::optional<std::string> effectFilter(const EffectClip& clip, bool whole, int frameWidth);

// Statements from `in` to `out` applying the effect; outside a windowed
// effect's span the picture passes unchanged.
std::string effectNodeFilter(const EffectClip& clip, const std::string& in, const std::string& out,
                             int frameHeight, int frameWidth, bool whole = false);

// An overlay video's own effects. Per-frame scales change the picture's size
// frame by frame, so the caller places `frameScales` after every filter that
// keeps the first frame's size, and overlays the result with format=auto.
struct ClipEffectsChain {
  std::string x;            // added to the overlay's x expression
  std::string y;            // added to the overlay's y expression
  std::string filters;      // each preceded by ","
  std::string frameScales;  // each preceded by ","
};
ClipEffectsChain clipEffectsChain(const SharedList<ClipEffect>& effects, int64_t startMs,
                                  int64_t durationMs, int frameWidth);

}  // namespace tandrel
