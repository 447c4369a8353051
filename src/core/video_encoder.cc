/*
 * Maps each H.264 encoder to its FFmpeg codec name and display label through one constant table,
 * finds an encoder back from its key, and moves a chosen encoder to the front of a list.
 */
#include "core/video_encoder.h"

#include <string>

namespace tandrel {
namespace {

struct EncoderInfo {
  std::string_view codec, label;
};

// The rows must stand in the order of the VideoEncoder enum, because infoOf uses the enum value as
// the index.
constexpr EncoderInfo kEncoders[] = {
    {"h264_videotoolbox", "VideoToolbox (Apple)"},
    {"h264_nvenc", "NVIDIA NVENC"},
    {"h264_qsv", "Intel Quick Sync"},
    {"h264_amf", "AMD AMF"},
    {"h264_mf", "Media Foundation (Windows)"},
    {"libopenh264", "OpenH264 (software)"},
    {"libx264", "x264 (software)"},
};

const EncoderInfo& infoOf(VideoEncoder encoder) { return kEncoders[static_cast<int>(encoder)]; }

}  // namespace

std::string_view videoEncoderKey(VideoEncoder encoder) { return infoOf(encoder).codec; }
std::string_view videoEncoderCodec(VideoEncoder encoder) { return infoOf(encoder).codec; }
std::string_view videoEncoderLabel(VideoEncoder encoder) { return infoOf(encoder).label; }

std::optional<VideoEncoder> videoEncoderFromKey(std::string_view key) {
  for (const VideoEncoder encoder : kAllVideoEncoders)
    if (videoEncoderKey(encoder) == key) return encoder;
  return std::nullopt;
}

std::vector<VideoEncoder> preferEncoderFirst(std::optional<VideoEncoder> chosen,
                                             const std::vector<VideoEncoder>& encoders) {
  if (!chosen) return encoders;
  // The choice goes first even when the list lacks it: qsv with {nvenc, x264} gives {qsv, nvenc,
  // x264}.
  std::vector<VideoEncoder> ordered{*chosen};
  for (const VideoEncoder encoder : encoders)
    if (encoder != *chosen) ordered.push_back(encoder);
  return ordered;
}

}  // namespace tandrel
