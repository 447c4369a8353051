#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/ffmpeg_service.h"

namespace tandrel {

struct FrameRequest {
  std::string path;
  std::optional<int64_t> seekMs;
  int width = 240;
};

// A frame, or the error its grab threw.
struct GrabOutcome {
  std::optional<RgbFrame> frame;
  std::exception_ptr error;
};

// Runs the grabs side by side, at most as many at once as the machine has
// processors; the outcomes in the order of the requests. Blocks (a worker's
// call).
std::vector<GrabOutcome> grabFramesSideBySide(const FfmpegService& ffmpeg,
                                              const std::vector<FrameRequest>& requests);

}  // namespace tandrel
