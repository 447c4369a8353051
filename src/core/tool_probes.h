#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool.h"
#include "core/video_encoder.h"

namespace tandrel {

struct ToolLocator;

// What FFmpeg says about itself.
struct FfmpegInfo {
  // The first line of "-version", trimmed.
  std::string versionLine;
  // The leading number of the version ("5" for "5.1.9-0+deb12u1"); none for
  // builds that name no number (git snapshots).
  std::optional<int> majorVersion;
  bool lgplBuild = false;
  // Both the "subtitles" and the "ass" filter exist.
  bool subtitlesAvailable = false;
  // Encoders that passed the self-test, in test order.
  std::vector<VideoEncoder> hardwareEncoders;
  bool operator==(const FfmpegInfo&) const = default;
};

// Every probe run ends after this long; a probe that times out counts as
// unavailable, so a hanging driver cannot stall the encoder list.
inline constexpr std::chrono::seconds kProbeTimeout{15};

// The encoders the FFmpeg probe self-tests, in order.
inline constexpr VideoEncoder kSelfTestedEncoders[] = {VideoEncoder::nvenc, VideoEncoder::qsv,
                                                       VideoEncoder::openh264, VideoEncoder::x264};

// The version text shown next to a program; none when the program is missing
// or fails. Blocks; never throws.
std::optional<std::string> probeToolVersion(const ToolLocator& locator, Tool tool,
                                            std::chrono::milliseconds timeout = kProbeTimeout);

// Runs FFmpeg's version, filter and encoder probes. Blocks. Throws
// BinaryNotFoundFailure or ProcessFailure when FFmpeg cannot be found or run.
FfmpegInfo probeFfmpeg(const ToolLocator& locator);

// True when FFmpeg encodes one black frame with the encoder. Blocks; failures
// to run count as false (logged on "FfmpegService").
bool testEncoder(const ToolLocator& locator, VideoEncoder encoder,
                 std::chrono::milliseconds timeout = kProbeTimeout);

// True when a line of FFmpeg's filter list names the filter.
bool hasFfmpegFilter(std::string_view filterList, std::string_view name);
// Neither "--enable-gpl" nor "--enable-nonfree" in the version output.
bool isLgplBuild(std::string_view versionOutput);
// The leading number after "ffmpeg version " (an "n" prefix allowed).
std::optional<int> ffmpegMajorVersion(std::string_view versionLine);

// The chosen encoder first, then the probe's working encoders; waits for
// ffmpegInfo (the cached probe). Blocks.
std::vector<VideoEncoder> loadVideoEncoders(const std::function<FfmpegInfo()>& ffmpegInfo,
                                            std::optional<VideoEncoder> chosen);

}  // namespace tandrel
