#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "face_detector.h"

namespace facetrack {

struct Sample {
  int64_t tMs = 0;
  std::vector<FaceBox> faces;
};

// The face-track document the application reads: one compact JSON object,
// version 1, keys in their fixed order, fps and face numbers as reals.
std::string trackDocument(int width, int height, int64_t startMs, int64_t endMs, double fps,
                          const std::vector<Sample>& samples);

// The time of sample i: start + round(i * 1000 / fps).
int64_t sampleTimeMs(int64_t startMs, double fps, int64_t index);

}  // namespace facetrack
