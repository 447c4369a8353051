#pragma once

#include <optional>

#include "color/graded_still.h"
#include "editor/color/playhead_frame.h"

namespace tandrel {

struct Reel;

// The part of a grabbed frame a compare still keeps: what the reel shows of
// it (frameCropRect with the segment's reframe mode, else the reel's, and
// the reel's aspect); none in the fit modes, where the whole frame shows.
std::optional<StillCrop> stillCropRect(const FrameContext& context, const Reel& reel);

}  // namespace tandrel
