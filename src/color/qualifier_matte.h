#pragma once

#include "color/rgb.h"

namespace tandrel {

struct ColorQualifier;

// How much a colour belongs to the qualifier's hue, saturation and luma
// ranges: 1 inside all three, falling linearly to 0 over the softness
// outside; inverted qualifiers give 1 minus that. Blur is not part of it.
// The one definition of the key; the preview's matte shader follows it.
double qualifierMatte(const ColorQualifier& qualifier, const Rgb& c);

}  // namespace tandrel
