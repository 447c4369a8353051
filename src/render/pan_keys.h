#pragma once

#include <cstdint>
#include <vector>

#include "core/shared_list.h"

namespace tandrel {

struct CropKeyframe;

// The crop centre of a path sorted by time at time t: linear between
// neighbouring keys, the first value before the first key and the last after
// the last; 0.5 for an empty path.
double sampleCropKeyframes(const SharedList<CropKeyframe>& keys, int64_t t);

}  // namespace tandrel
