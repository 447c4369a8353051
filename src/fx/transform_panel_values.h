#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "timeline/keyframe.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// The value mapping of the transform panel, without widgets. The transform
// is the item's TransformSample at the playhead (`scale` is the width as a
// fraction of the canvas width). Every change is the whole new transform
// with its change key: "w", "x", "y", "rot", "op" or "align".

struct TransformChange {
  TransformSample transform;
  std::string key;

  bool operator==(const TransformChange&) const = default;
};

enum class TransformAlignment { left, centerHorizontally, right, top, centerVertically, bottom };

inline constexpr double kScalePercentMin = 5;
inline constexpr double kScalePercentMax = 300;
inline constexpr double kRotationMin = -180;
inline constexpr double kRotationMax = 180;

// Uniform while |stretch - 1| < 1e-6.
bool isUniformStretch(double stretch);

double scalePercentOf(const TransformSample& transform);
// The second scale row: width × stretch × 100, and 0 while the width is at
// most 0 (a composition read from a file may hold width 0).
double stretchedScalePercentOf(const TransformSample& transform, double stretch);
// The stretch for a value of the second scale row: value / 100 / width;
// none while the width is at most 0, so no infinite stretch is sent.
std::optional<double> stretchForPercent(const TransformSample& transform, double percent);

// Pixels from the canvas centre: round((fraction - 0.5) × canvas).
int pixelsFromCentre(double fraction, int canvasPixels);
// The fraction for pixels from the centre: pixels / canvas + 0.5 (0.5 for an
// empty canvas).
double fractionFromCentre(double pixels, int canvasPixels);

TransformChange withScalePercent(const TransformSample& transform, double percent);
TransformChange withPixelsX(const TransformSample& transform, double pixels, int canvasWidth);
TransformChange withPixelsY(const TransformSample& transform, double pixels, int canvasHeight);
TransformChange withRotation(const TransformSample& transform, double degrees);
TransformChange withOpacityPercent(const TransformSample& transform, double percent);
// heightFraction: the item's height as a fraction of the canvas height.
TransformChange aligned(const TransformSample& transform, TransformAlignment alignment,
                        double heightFraction);

// The twelve blend modes in stored order with their localized labels (the
// value's built-in label where the catalogue has none).
std::vector<std::pair<OverlayBlend, std::string>> overlayBlendOptions();

}  // namespace tandrel
