#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/reel_summary.h"

namespace tandrel {

struct PlacedSegment;
struct StabilizationData;

// "(a)+(b)" nested as a balanced tree, so that FFmpeg's parser meets a depth
// that grows with the logarithm of the number of pieces.
std::string balancedSum(const std::vector<std::string>& pieces);

// The setpts expression (in T, seconds from the segment's source start) of
// a placement with a speed curve.
std::string speedCurvePtsExpr(const PlacedSegment& placement);

// The offset expression of one axis of a stabilisation path (dx or dy).
std::string stabilizeOffsetExpr(const StabilizationData& data, bool vertical);
// The stabilising crop and the scale back to the input size.
std::string stabilizeFilter(const StabilizationData& data);

// The output frame for a short side in pixels and an aspect: even numbers.
std::pair<int, int> outputFrameSize(int shortSide, ReelAspect aspect);

}  // namespace tandrel
