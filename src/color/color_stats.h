#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "color/clip_pre_grade.h"
#include "color/grade_pass.h"
#include "color/photo_match.h"

namespace tandrel {

// The CIELAB statistics of RGB24 pictures together: means and population
// spreads of L, a and b, and nine L quantiles from a 1000-bin histogram.
// Each buffer is visited every ceil(pixels / 40000)-th pixel. Throws
// std::invalid_argument "No pixels" when nothing was visited.
ColorStats computeColorStats(const std::vector<std::span<const uint8_t>>& buffers);

// Each whole pixel of an RGB24 buffer through the transform (channels 0..1),
// written back rounded and clamped to 0..255.
std::vector<uint8_t> mapRgbBytes(std::span<const uint8_t> bytes, const ColorTransform& transform);

// One sampled frame of the reel with the clip pre-grade it is shown with.
struct MatchSample {
  std::vector<uint8_t> bytes;             // RGB24
  std::optional<ClipColorMatrix> matrix;  // none when the clip's basics are neutral
  double shadows = 0;
  double highlights = 0;
};

// What a photo match is made of; copied whole to the worker.
struct PhotoMatchInput {
  std::vector<MatchSample> samples;
  std::optional<std::string> cubeText;  // the reel's legacy LUT file
  std::vector<uint8_t> photo;           // RGB24
  std::string photoPath;
};

// The match of the reel's frames as they look (clip pre-grade, then the
// legacy LUT alone) to the photo, at strength 1. Blocking; for a worker.
PhotoMatch derivePhotoMatch(const PhotoMatchInput& input);

}  // namespace tandrel
