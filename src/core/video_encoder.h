#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tandrel {

// The H.264 video encoders a render may use, in their declared order. x264 is
// the software encoder every Debian FFmpeg has, so renders work on machines
// without hardware encoders.
enum class VideoEncoder { videotoolbox, nvenc, qsv, amf, mediaFoundation, openh264, x264 };

inline constexpr VideoEncoder kAllVideoEncoders[] = {
    VideoEncoder::videotoolbox,    VideoEncoder::nvenc,    VideoEncoder::qsv, VideoEncoder::amf,
    VideoEncoder::mediaFoundation, VideoEncoder::openh264, VideoEncoder::x264};

// The key text the setting "video_encoder" stores; it is FFmpeg's codec name.
std::string_view videoEncoderKey(VideoEncoder encoder);
std::string_view videoEncoderCodec(VideoEncoder encoder);
std::string_view videoEncoderLabel(VideoEncoder encoder);
// The encoder whose key is `key`; none for any other text.
std::optional<VideoEncoder> videoEncoderFromKey(std::string_view key);

// The chosen encoder first, then the others of the list in their order
// without it; no choice gives the list unchanged.
std::vector<VideoEncoder> preferEncoderFirst(std::optional<VideoEncoder> chosen,
                                             const std::vector<VideoEncoder>& encoders);

}  // namespace tandrel
