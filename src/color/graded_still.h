#pragma once

#include <optional>

#include "color/graded_frame.h"
#include "color/rgba_image.h"

namespace tandrel {

// A part of a frame in fractions of its width and height.
struct StillCrop {
  double left = 0;
  double top = 0;
  double width = 1;
  double height = 1;
  bool operator==(const StillCrop&) const = default;
};

// A compare still to make on a worker: the frame with what grades it (the
// clip's matrix and graphs, the loaded LUTs) and the part of it to keep.
struct GradedStillJob {
  GraphAnalysisRequest grade;
  std::optional<StillCrop> crop;  // none: the whole frame
};

// The cropped frame graded as the scope sees it (gradedFrameTransform:
// nodes that need their own pass are left out), opaque RGBA. The crop is
// rounded half away from zero and clamped to at least one pixel inside the
// frame. Tall frames are graded in row bands on several threads. Throws
// std::invalid_argument for a width below 1 or no whole row.
RgbaImage renderGradedStill(const GradedStillJob& job);

}  // namespace tandrel
