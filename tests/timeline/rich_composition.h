#pragma once

#include "timeline/reel_composition.h"

namespace tandrel::testing {

// A composition in which every record kind appears and every field of the
// composition's own records holds a value other than its default.
ReelComposition richComposition();

}  // namespace tandrel::testing
