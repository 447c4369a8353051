#pragma once

#include <cstdint>
#include <string>

#include "timeline/canvas_background.h"
#include "timeline/keyframe.h"

namespace tandrel {

struct SegmentSettings;

// Keyframes, a scale or offset, a rotation that is not whole turns, or an
// opacity below 1.
bool hasTransform(const SegmentSettings& settings);
// A start or end zoom other than 1.
bool hasZoom(const SegmentSettings& settings);

// ",rotate=..." for a rotation in degrees; empty for whole turns.
std::string rotateFilterSuffix(double degrees);
// Scales to a base width, the height following the aspect (× a vertical
// scale when it is not 1).
std::string widthScaleFilter(int baseWidth, double verticalScale);

struct Backdrop {
  std::string text;          // statements that produce the backdrop label
  std::string segmentLabel;  // the label that carries the segment afterwards
};

// The canvas a transformed segment is laid over: the colour, a blurred copy
// of the segment itself, or the (blurred) image.
Backdrop transformBackdrop(const CanvasBackground& canvas, const std::string& segmentLabel,
                           int64_t backgroundColor, int fps, const std::string& imageLabel,
                           const std::string& backdropLabel, const std::string& seconds, int width,
                           int height);

struct KeyframedTransform {
  std::string filters;  // joined with ","
  std::string x;        // centre position expressions (fractions of W and H)
  std::string y;
};

// A layer that follows its keyframes (times + offset, in ms): base scale to
// the widest key, opacity, rotation and per-frame scale as expressions.
KeyframedTransform keyframedTransformFilter(const KeyframeList& keys, int64_t timeOffsetMs,
                                            int width, double verticalScale,
                                            const std::string& extraScale = "1");

}  // namespace tandrel
