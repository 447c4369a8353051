#pragma once

#include <string>
#include <vector>

#include "core/setting_enums.h"
#include "core/video_encoder.h"

namespace tandrel {

// The bitrate in kbps for a quality, frame rate, codec and picture size: the
// quality's 1080p30 H.264 base scaled by (pixels / 1920×1080)^0.85, × 1.5
// above 30 fps and × 0.7 for HEVC; halves round away from zero.
int targetBitrateKbps(RenderQuality quality, int fps = 30, bool hevc = false,
                      long long pixels = 2073600);

// The output options that select and configure the video encoder: codec,
// rate control, profile, keyframe interval and HEVC tag. No input, filter,
// audio or output arguments. openh264 and x264 always encode H.264.
std::vector<std::string> encoderArgs(VideoEncoder encoder, RenderQuality quality, int fps = 30,
                                     bool lightPreset = false, long long pixels = 2073600,
                                     bool hevc = false);

}  // namespace tandrel
