/*
 * Converts between a transform's stored fractions and the percents and pixels shown for it, and
 * makes edited copies. Each edit changes one field of a copy and returns it with a short tag for
 * the kind of edit, without limiting the value's range.
 */
#include "fx/transform_panel_values.h"

#include <cmath>

#include "l10n/enum_labels.h"

namespace tandrel {

bool isUniformStretch(double stretch) { return std::abs(stretch - 1) < 1e-6; }

double scalePercentOf(const TransformSample& transform) { return transform.scale * 100; }

double stretchedScalePercentOf(const TransformSample& transform, double stretch) {
  if (!(transform.scale > 0)) return 0;
  return transform.scale * stretch * 100;
}

std::optional<double> stretchForPercent(const TransformSample& transform, double percent) {
  // Written as a negation so that NaN is refused along with 0, which can't be divided by. With
  // scale 0.5, 60 percent gives a stretch of 1.2.
  if (!(transform.scale > 0)) return std::nullopt;
  return percent / 100 / transform.scale;
}

int pixelsFromCentre(double fraction, int canvasPixels) {
  return static_cast<int>(std::lround((fraction - 0.5) * canvasPixels));
}

double fractionFromCentre(double pixels, int canvasPixels) {
  // Without a usable canvas size the point falls in the centre. Otherwise 480 of 1920 pixels gives
  // 0.75, which pixelsFromCentre turns back into 480.
  if (canvasPixels <= 0) return 0.5;
  return pixels / canvasPixels + 0.5;
}

TransformChange withScalePercent(const TransformSample& transform, double percent) {
  TransformSample next = transform;
  next.scale = percent / 100;
  return {next, "w"};
}

TransformChange withPixelsX(const TransformSample& transform, double pixels, int canvasWidth) {
  TransformSample next = transform;
  next.x = fractionFromCentre(pixels, canvasWidth);
  return {next, "x"};
}

TransformChange withPixelsY(const TransformSample& transform, double pixels, int canvasHeight) {
  TransformSample next = transform;
  next.y = fractionFromCentre(pixels, canvasHeight);
  return {next, "y"};
}

TransformChange withRotation(const TransformSample& transform, double degrees) {
  TransformSample next = transform;
  next.rotation = degrees;
  return {next, "rot"};
}

TransformChange withOpacityPercent(const TransformSample& transform, double percent) {
  TransformSample next = transform;
  next.opacity = percent / 100;
  return {next, "op"};
}

TransformChange aligned(const TransformSample& transform, TransformAlignment alignment,
                        double heightFraction) {
  TransformSample next = transform;
  switch (alignment) {
    case TransformAlignment::left:
      // x is the centre and scale the width as a share of the canvas, so a scale of 0.4 gives 0.2
      // here and 0.8 on the right. The height has its own share, heightFraction.
      next.x = transform.scale / 2;
      break;
    case TransformAlignment::centerHorizontally:
      next.x = 0.5;
      break;
    case TransformAlignment::right:
      next.x = 1 - transform.scale / 2;
      break;
    case TransformAlignment::top:
      next.y = heightFraction / 2;
      break;
    case TransformAlignment::centerVertically:
      next.y = 0.5;
      break;
    case TransformAlignment::bottom:
      next.y = 1 - heightFraction / 2;
      break;
  }
  return {next, "align"};
}

std::vector<std::pair<OverlayBlend, std::string>> overlayBlendOptions() {
  std::vector<std::pair<OverlayBlend, std::string>> options;
  for (const auto& [blend, name] : enumNames(OverlayBlend{})) {
    // A blend without a localized label still gets a row, under its built-in label.
    options.emplace_back(
        blend, localizedEnumLabel("OverlayBlend", name).value_or(std::string(builtInLabel(blend))));
  }
  return options;
}

}  // namespace tandrel
