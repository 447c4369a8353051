#pragma once

#include <memory>

#include "editor/color/playhead_frame.h"

namespace tandrel {

class FfmpegService;

// What the colour panels read frames with: the editor's assets and FFmpeg.
struct ColorFrameServices {
  AssetLookup assets;
  std::shared_ptr<const FfmpegService> ffmpeg;
};

}  // namespace tandrel
