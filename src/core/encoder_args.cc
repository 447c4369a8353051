/*
 * Turns a quality, frame rate and picture size into FFmpeg's output options for one encoder. The
 * bitrate is worked out first and gives three rate options; each encoder's case places its own
 * preset and rate-control switches around them, and the keyframe interval and HEVC tag close the
 * list. The format that will really be encoded, not the one asked for, decides bitrate, codec name
 * and profile, so these agree.
 */
#include "core/encoder_args.h"

#include <cmath>

namespace tandrel {
namespace {

int baseKbps(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::draft:
      return 4000;
    case RenderQuality::standard:
      return 10000;
    case RenderQuality::high:
      return 16000;
  }
  // Reached only by a value outside the enumeration, which then counts as standard.
  return 10000;
}

std::string constantQuality(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::draft:
      return "28";
    case RenderQuality::standard:
      return "23";
    case RenderQuality::high:
      return "19";
  }
  return "23";
}

std::string kbpsText(long long kbps) { return std::to_string(kbps) + "k"; }

}  // namespace

int targetBitrateKbps(RenderQuality quality, int fps, bool hevc, long long pixels) {
  const double ratio = static_cast<double>(pixels) / 2073600.0;
  // The exponent below 1 makes the bitrate grow more slowly than the picture: 3840×2160 has ratio
  // 4 and factor about 3.249, so standard H.264 at 30 fps gets about 32490 kbps.
  const double factor = ratio == 1.0 ? 1.0 : std::pow(ratio, 0.85);
  double kbps = baseKbps(quality) * factor;
  if (fps > 30) kbps *= 1.5;
  if (hevc) kbps *= 0.7;
  return static_cast<int>(std::round(kbps));
}

std::vector<std::string> encoderArgs(VideoEncoder encoder, RenderQuality quality, int fps,
                                     bool lightPreset, long long pixels, bool hevc) {
  // An HEVC request is dropped here, before the bitrate is computed; otherwise these H.264 streams
  // would get the rate cut to 0.7.
  const bool h264Only = encoder == VideoEncoder::openh264 || encoder == VideoEncoder::x264;
  const bool effectiveHevc = hevc && !h264Only;
  const long long kbps = targetBitrateKbps(quality, fps, effectiveHevc, pixels);
  // The peak is 1.5 times the target and the buffer twice the target: 10000 gives 10000k, 15000k
  // and 20000k.
  const std::vector<std::string> rate = {
      "-b:v",     kbpsText(kbps),
      "-maxrate", kbpsText(std::llround(static_cast<double>(kbps) * 1.5)),
      "-bufsize", kbpsText(2 * kbps)};
  // Two seconds of frames between keyframes at most: 60 at 30 fps.
  const std::vector<std::string> gop = {"-g", std::to_string(2 * fps)};
  std::string codec(videoEncoderCodec(encoder));
  if (effectiveHevc) {
    // Only the five-character prefix changes, so h264_nvenc becomes hevc_nvenc.
    const auto at = codec.find("h264_");
    if (at != std::string::npos) codec.replace(at, 5, "hevc_");
  }
  const std::string profile = effectiveHevc ? "main" : "high";

  std::vector<std::string> args = {"-c:v", codec};
  const auto add = [&args](const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
  };
  switch (encoder) {
    case VideoEncoder::videotoolbox:
      add(rate);
      add({"-profile:v", profile, "-allow_sw", "1"});
      if (lightPreset) add({"-power_efficient", "1"});
      break;
    case VideoEncoder::nvenc:
      add({"-preset", lightPreset ? "p3" : "p5", "-rc", "vbr", "-cq", constantQuality(quality)});
      add(rate);
      add({"-profile:v", profile});
      break;
    case VideoEncoder::qsv:
      add({"-preset", lightPreset ? "faster" : "medium"});
      add(rate);
      add({"-profile:v", profile});
      break;
    case VideoEncoder::amf:
      add({"-quality", lightPreset ? "balanced" : "quality", "-rc", "vbr_peak"});
      add(rate);
      add({"-profile:v", profile});
      break;
    case VideoEncoder::mediaFoundation:
      add({"-rate_control", "u_vbr"});
      add(rate);
      add({"-hw_encoding", "0"});
      break;
    case VideoEncoder::openh264:
      add({"-rc_mode", "bitrate"});
      add(rate);
      add({"-profile:v", profile});
      break;
    case VideoEncoder::x264:
      // x264 keeps an RGB or 4:4:4 graph in its input format unless told;
      // the high profile needs 4:2:0.
      add({"-preset", lightPreset ? "veryfast" : "medium"});
      add(rate);
      add({"-profile:v", "high", "-pix_fmt", "yuv420p"});
      break;
  }
  add(gop);
  // Apple's players want HEVC in MP4 tagged hvc1, while FFmpeg writes hev1 unless told.
  if (effectiveHevc) add({"-tag:v", "hvc1"});
  return args;
}

}  // namespace tandrel
