#pragma once

#include "color/clip_pre_grade.h"

namespace tandrel {

struct SegmentSettings;

// The segment's brightness, contrast, saturation, filter preset and
// temperature as one colour matrix (luma weights 0.299, 0.587, 0.114).
// Default settings give the identity.
ClipColorMatrix buildClipColorMatrix(const SegmentSettings& settings);

}  // namespace tandrel
