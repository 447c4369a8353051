#pragma once

#include <optional>

#include "color/color_values.h"
#include "color/photo_match.h"
#include "color/rgb.h"
#include "core/json_fwd.h"

namespace tandrel {

// The older whole-reel colour settings, still read, written and used by the
// legacy colour panel.
struct ColorAdjustments {
  std::optional<PhotoMatch> match;
  ColorTriple lift;
  ColorTriple gamma;
  ColorTriple gain;
  ToneCurves curves;
  HslShifts hsl;

  // Zero wheels, identity curves and zero HSL shifts (the match is ignored).
  bool hasNeutralCorrections() const;
  // No match of strength above 0, and neutral corrections.
  bool isNeutral() const;
  // Match, wheels (clamping to 0..1), tone curves, then HSL ranges.
  Rgb apply(const Rgb& c) const;
  bool operator==(const ColorAdjustments&) const = default;
};

// Shifts hue, saturation and lightness by the weighted shifts of the ranges
// within 45 degrees of the colour's hue; near-grey colours are spared.
Rgb applyHslRanges(const HslShifts& shifts, const Rgb& c);

Json toJson(const ColorAdjustments& adjustments);
// Never none: a missing or null value reads as the empty object. A wrong type
// throws JsonReadError.
ColorAdjustments colorAdjustmentsFromJson(const Json& json);

}  // namespace tandrel
