#pragma once

#include "color/color_values.h"
#include "color/rgb.h"

namespace tandrel::detail {

// The steps of ColorAdjustments::apply, shared with the primary, curves and
// HSL nodes, which hold only some of the fields.

// Lift, gamma and gain wheels; every channel ends clamped to 0..1.
Rgb applyWheels(const ColorTriple& lift, const ColorTriple& gamma, const ColorTriple& gain,
                const Rgb& c);
// The master curve on every channel, then each channel's own curve.
Rgb applyToneCurves(const ToneCurves& curves, const Rgb& c);
bool anyHslShift(const HslShifts& shifts);

}  // namespace tandrel::detail
