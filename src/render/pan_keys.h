#pragma once

#include <cstdint>
#include <vector>

#include "core/shared_list.h"

namespace tandrel {

struct CropKeyframe;
struct ReframeSettings;

// The crop centre of a path sorted by time at time t: linear between
// neighbouring keys, the first value before the first key and the last after
// the last; 0.5 for an empty path.
double sampleCropKeyframes(const SharedList<CropKeyframe>& keys, int64_t t);

// The horizontal crop centre (0..1) of the reframe settings at source time t:
// 0.5 without crop keys. The preview and the render frame a segment through
// this one function.
double panPositionAt(const ReframeSettings& reframe, int64_t t);

}  // namespace tandrel
