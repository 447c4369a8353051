#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ai/gemini_client.h"

namespace tandrel {

class FfmpegService;

// Where the main subject of one frame stands: x from the left, y from the
// top, fractions 0..1.
struct SubjectPosition {
  double x = 0.5;
  double y = 0.5;
  bool operator==(const SubjectPosition&) const = default;
};

// Asks the model where the subject of the JPEG frame is: one JSON request at
// temperature 0 with the image before the prompt. A missing or null
// coordinate is 0.5, a number is clamped to 0..1; anything else is an
// invalid answer (GeminiFailure). Blocks its worker.
SubjectPosition askSubjectPosition(const GeminiClient& client, const std::string& jpegBytes);

// One segment of a subject-position run: its id, its source's file and its
// middle (ms).
struct SubjectFrame {
  std::string segmentId;
  std::string sourcePath;
  int64_t atMs = 0;
};

// The positions of every frame, in order: each frame grabbed 480 px high
// into a new "tandrel_crop…" folder of the system's temporary folder and
// asked about. The first failure ends the run; the folder goes in every
// case. Blocks its worker.
std::vector<std::pair<std::string, SubjectPosition>> detectSubjectPositions(
    const GeminiClient& client, const FfmpegService& ffmpeg,
    const std::vector<SubjectFrame>& frames);

}  // namespace tandrel
