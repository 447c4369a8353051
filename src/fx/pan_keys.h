#pragma once

#include <cstdint>
#include <vector>

#include "color/crop_rect.h"
#include "core/shared_list.h"

namespace tandrel {

struct CropKeyframe;
struct SplitPanel;
struct SplitScreenLayout;

// The crop centre of a path sorted by time at time t: linear between
// neighbouring keys, the first value before the first key and the last after
// the last; 0.5 for an empty path. Of keys less than 1 ms apart the later one
// holds from its time on.
double sampleCropKeyframes(const SharedList<CropKeyframe>& keys, int64_t t);

// The region of the source a split-screen panel shows at t: the panel's
// height fraction of the source, as wide as the panel's aspect (width /
// height) allows, placed by its vertical position and its crop path.
SourceRect cropRectAt(const SplitPanel& panel, int64_t t, double panelAspect, double sourceAspect);

// Whether t lies in one of the layout's split ranges (start included, end
// excluded).
bool isSplitAt(const SplitScreenLayout& layout, int64_t t);

}  // namespace tandrel
