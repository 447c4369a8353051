/*
 * Composes the per-pixel functions that show a frame as graded, copying or sharing what they need
 * so that the result does not refer back to the request.
 */
#include "color/graded_frame.h"

#include <memory>

#include "color/lut3d.h"
#include "color/lut_bake.h"

namespace tandrel {

ColorTransform gradedFrameTransform(const GraphAnalysisRequest& request) {
  return [matrix = request.matrix, shadows = request.shadows, highlights = request.highlights,
          clipRuns = lutRunsTransform(request.clipGraph.withLoadedLuts(request.luts)),
          timelineRuns =
              lutRunsTransform(request.timelineGraph.withLoadedLuts(request.luts))](const Rgb& c) {
    return timelineRuns(clipRuns(clipPreGrade(c, matrix, shadows, highlights, nullptr)));
  };
}

ColorTransform legacyGradedFrameTransform(const LegacyAnalysisRequest& request) {
  std::shared_ptr<const Lut3D> lut;
  if (auto made = legacyAdjustmentsLut(request.adjustments, request.cubeText)) {
    // Copies of the returned function share this one table instead of duplicating it. Without a
    // LUT the pointer stays null, which is also what the graph path passes.
    lut = std::make_shared<const Lut3D>(std::move(*made));
  }
  return [matrix = request.matrix, shadows = request.shadows, highlights = request.highlights,
          lut](const Rgb& c) { return clipPreGrade(c, matrix, shadows, highlights, lut.get()); };
}

}  // namespace tandrel
