#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "color/grade_pass.h"

namespace tandrel {

struct GraphAnalysisRequest;
struct LegacyAnalysisRequest;

// The scope counts of one graded frame. Plain data, made on a worker.
struct ScopeData {
  static constexpr int kHistogramBins = 256;
  static constexpr int kRows = 100;  // waveform and parade levels
  static constexpr int kVectorCells = 96;

  // Per channel R, G, B: bin round(v × 255) counts the pixels of value v.
  std::array<std::vector<int32_t>, 3> histograms;
  // Cell (row, column) at width × row + column, row round(Y × 99) of the
  // Rec. 709 luma, column the pixel's x.
  std::vector<int32_t> waveform;
  int width = 0;
  // Cell (y, x) at y × 96 + x: blue difference to the right, red difference
  // upwards, grey in (48, 48).
  std::vector<int32_t> vectorscope;
  // Per channel, like the waveform with the channel's value for Y.
  std::array<std::vector<int32_t>, 3> parade;

  // Zero counts for a frame of the width.
  explicit ScopeData(int width = 0);

  // Counts every whole pixel of the RGB24 frame after the transform (channels
  // of the input 0..1). Large frames are counted in row bands side by side.
  // Throws std::invalid_argument for a width below 1.
  static ScopeData analyze(std::span<const uint8_t> bytes, int width,
                           const ColorTransform& transform);

  bool operator==(const ScopeData&) const = default;
};

// The scope of a frame as the node-graph grade shows it (gradedFrameTransform).
ScopeData analyzeGradedFrame(const GraphAnalysisRequest& request);
// The scope of a frame under the legacy settings (legacyGradedFrameTransform).
ScopeData analyzeLegacyGradedFrame(const LegacyAnalysisRequest& request);

}  // namespace tandrel
