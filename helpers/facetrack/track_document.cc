/*
 * Builds the JSON text for a finished run and computes the time of each sample. Faces are nested
 * in their sample and samples in the document, each list moved into its parent, not copied. The
 * ordered JSON type writes keys as inserted, so their order in this code is their order in the
 * output.
 */
#include "track_document.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace facetrack {

std::string trackDocument(int width, int height, int64_t startMs, int64_t endMs, double fps,
                          const std::vector<Sample>& samples) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Sample& sample : samples) {
    // Made an array explicitly: a default value is null, and a sample without faces would be
    // written as null instead of [].
    nlohmann::ordered_json faces = nlohmann::ordered_json::array();
    for (const FaceBox& f : sample.faces) {
      faces.push_back({{"x", f.x}, {"y", f.y}, {"w", f.w}, {"h", f.h}, {"score", f.score}});
    }
    list.push_back({{"tMs", sample.tMs}, {"faces", std::move(faces)}});
  }
  nlohmann::ordered_json document = {{"version", 1},       {"detector", kDetectorName},
                                     {"width", width},     {"height", height},
                                     {"startMs", startMs}, {"endMs", endMs},
                                     {"fps", fps},         {"samples", std::move(list)}};
  return document.dump();
}

// Computed from the index, not by adding up steps, so rounding errors do not accumulate: at 30
// fps, indexes 1, 2 and 3 give 33, 67 and 100 ms after the start.
int64_t sampleTimeMs(int64_t startMs, double fps, int64_t index) {
  return startMs + std::llround(double(index) * 1000.0 / fps);
}

}  // namespace facetrack
