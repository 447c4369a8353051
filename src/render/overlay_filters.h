#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "render/keyframe_expression.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

struct ChromaKey;
struct PowerWindow;
struct VideoClip;

// "between(t,<start>,<end>)", times in ms.
std::string betweenExpr(int64_t startMs, int64_t endMs);

// The layer chain ending in YUV coded as the reel (BT.709 limited range),
// for a layer placed without a blend mode.
std::string layerToReel(const std::string& chain, OverlayBlend blend);

// Places `overlay` on `base` at the x and y expressions inside the enable
// window. A blend mode other than normal blends the layer with the base where
// it is opaque (layer placed on a transparent W×H frame first). `mayEndEarly`
// lets the base run on after the overlay ends.
std::string overlayNodeFilter(const std::string& base, OverlayBlend blend,
                              const std::string& overlay, const std::string& enable, int fps,
                              int height, const std::string& out, const std::string& seconds,
                              int width, const std::string& x, const std::string& y,
                              bool mayEndEarly = false);

// Replacement texts for a window's centre and size (moving windows).
struct WindowShapeTexts {
  std::string x, y, w, h;
};
// 1 inside the window, 0 outside, feathered edges in between; in X, Y, W, H.
std::string powerWindowExpr(const PowerWindow& window,
                            const std::optional<WindowShapeTexts>& replaced = std::nullopt);
// ",geq=..." multiplying an rgba picture's alpha by the window; empty without
// one.
std::string maskAlphaFilter(const std::optional<PowerWindow>& window);

struct OverlayMotion {
  std::string y;      // added to the y expression
  std::string fades;  // alpha fades, each preceded by ","
  std::string scale;  // scale factor expression, "1" for none
};
// Entry and exit animations of an item from startMs to endMs (0.3 s each).
// The exit fade never starts before the item and never outlasts it.
OverlayMotion overlayAnimation(OverlayAnimation in, OverlayAnimation out, int64_t endMs,
                               int64_t startMs, bool kenBurns = false);
// ",scale=...:eval=frame" by the factor; empty for "1".
std::string animationScaleFilter(const std::string& factor);

std::string chromaKeyFilter(const ChromaKey& key);

// "crop=...," cutting an overlay video to its reframe aspect along its pan
// path; empty without an aspect above 0.
std::string reframeCropFilter(const VideoClip& clip);

}  // namespace tandrel
