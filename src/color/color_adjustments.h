#pragma once

#include <optional>

#include "color/color_values.h"
#include "color/photo_match.h"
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
  bool operator==(const ColorAdjustments&) const = default;
};

Json toJson(const ColorAdjustments& adjustments);
// Never none: a missing or null value reads as the empty object. A wrong type
// throws JsonReadError.
ColorAdjustments colorAdjustmentsFromJson(const Json& json);

}  // namespace tandrel
