#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "color/clip_pre_grade.h"
#include "color/color_adjustments.h"
#include "color/grade_graph.h"
#include "color/grade_pass.h"

namespace tandrel {

// A grabbed frame of a clip with what grades it on the node-graph path.
// Plain data, handed whole to a background worker.
struct GraphAnalysisRequest {
  GradeGraph clipGraph;
  GradeGraph timelineGraph;
  LutMap luts;
  std::optional<ClipColorMatrix> matrix;
  double shadows = 0;
  double highlights = 0;
  std::vector<uint8_t> pixels;  // RGB24 rows of width × 3 bytes
  int width = 0;
};

// A grabbed frame graded by the legacy colour settings.
struct LegacyAnalysisRequest {
  ColorAdjustments adjustments;
  std::optional<std::string> cubeText;  // the reel's legacy LUT file
  std::optional<ClipColorMatrix> matrix;
  double shadows = 0;
  double highlights = 0;
  std::vector<uint8_t> pixels;
  int width = 0;
};

// Per pixel, what the user sees of the frame: the clip pre-grade (no LUT),
// the clip graph's LUT runs, then the timeline graph's.
ColorTransform gradedFrameTransform(const GraphAnalysisRequest& request);
// Per pixel: the clip pre-grade with the LUT of the legacy settings.
ColorTransform legacyGradedFrameTransform(const LegacyAnalysisRequest& request);

}  // namespace tandrel
