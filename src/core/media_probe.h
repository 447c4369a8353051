#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// What ffprobe says about a media file. The video fields describe the first
// video stream that is not an attached picture (cover art never counts).
struct MediaProbe {
  // 0 when no duration is known.
  int64_t durationMs = 0;
  // As ffprobe reports it; 0 when unknown.
  int64_t sizeBytes = 0;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<double> fps;
  std::optional<std::string> videoCodec;
  // Of the first audio stream.
  std::optional<std::string> audioCodec;
  int audioStreams = 0;
  // Display rotation in degrees, 0..359.
  int rotation = 0;
  std::optional<std::string> colorTransfer;
  // The matrix tag ("bt709", "smpte170m", ...), "tv" or "pc", and the pixel
  // format, as ffprobe names them.
  std::optional<std::string> colorSpace;
  std::optional<std::string> colorRange;
  std::optional<std::string> pixelFormat;

  // HLG ("arib-std-b67") or PQ ("smpte2084").
  bool isHdr() const;
  bool operator==(const MediaProbe&) const = default;
};

// Reads the output of "ffprobe -show_format -show_streams -of json". Throws
// ProcessFailure with the unreadable-probe text when the text is not JSON
// (the parser's message as details) or not an object (no details). Numbers
// that are not finite or do not fit their field count as missing.
MediaProbe parseMediaProbe(std::string_view json);

}  // namespace tandrel
