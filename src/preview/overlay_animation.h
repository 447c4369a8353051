#pragma once

#include <cstdint>

#include "timeline/timeline_enums.h"

namespace tandrel {

struct ChromaKey;
struct ImageOverlay;
struct VideoClip;

// The entry and exit motion of an overlay at a time: a downward shift in
// fractions of the canvas height, an opacity factor and a scale factor.
struct OverlayAnimationState {
  double dy = 0;
  double opacity = 1;
  double scale = 1;
};

// Each animation runs over the 300 ms at its end of the span [start, end]
// (ms); the entry is applied first, then the exit.
OverlayAnimationState overlayAnimationAt(int64_t t, int64_t start, int64_t end,
                                         OverlayAnimation entry, OverlayAnimation exit);
// The same over a clip's span (start to start + duration) and an image's
// (start to end), with their own entry and exit animations.
OverlayAnimationState animationAt(const VideoClip& clip, int64_t t);
OverlayAnimationState animationAt(const ImageOverlay& image, int64_t t);

// The key colour's blue and red chroma (Cb, Cr) on 0..255.
struct KeyChroma {
  double cb = 128;
  double cr = 128;
};
KeyChroma keyColorChroma(int64_t argb);
// The channel the spill suppression pulls down: 0 when off, 2 (blue) for a
// key whose blue exceeds both red and green, else 1 (green).
int keySpillChannel(const ChromaKey& key);

}  // namespace tandrel
