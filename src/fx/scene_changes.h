#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "timeline/reel_segment.h"

namespace tandrel {

struct SegmentSettings;

class FfmpegService;

// The sensitivities offered for scene cuts: a lower threshold reports more
// changes.
inline constexpr double kSceneThresholdFew = 18;
inline constexpr double kSceneThresholdDefault = 10;
inline constexpr double kSceneThresholdMany = 6;

// A scene report time that is not a number ("1.2.3"); the message is
// "Invalid double".
class SceneReportFormatError : public std::runtime_error {
 public:
  SceneReportFormatError() : std::runtime_error("Invalid double") {}
};

// FFmpeg's arguments for the scene detection of [startMs, endMs] of a file:
// the span decoded, scaled to 320 wide and run through scdet with the
// threshold written with one decimal; nothing is written. The input is
// "file:" and the path, so a stored path never names a protocol.
std::vector<std::string> sceneChangeArguments(const std::string& path, int64_t endMs,
                                              int64_t startMs, double threshold);

// Runs the detection and returns every line FFmpeg wrote on its standard
// error, in order. Blocks its worker thread. Throws BinaryNotFoundFailure
// when FFmpeg is missing and ProcessFailure when it fails.
std::vector<std::string> detectSceneChanges(const FfmpegService& ffmpeg, const std::string& path,
                                            int64_t endMs, int64_t startMs, double threshold);

// The cut times (source ms, ascending) in the detection's lines: the first
// "lavfi.scd.time:" value of each line, in seconds from the span start.
// Throws SceneReportFormatError for a value that is not a number.
std::vector<int64_t> parseSceneCuts(const std::vector<std::string>& lines, int64_t startMs);

// A main-sequence segment split at cut times (source ms, ascending): a cut
// is kept when it lies at least minPieceMs after the last kept cut (or the
// start) and before the end. The pieces in source order; the first keeps the
// id, the others get new ids; all keep the asset, type, label, crop centre
// and manualCrop. The segment alone when no cut is kept.
std::vector<ReelSegment> splitSegmentAtCuts(const ReelSegment& segment,
                                            const std::vector<int64_t>& cuts,
                                            int64_t minPieceMs = 500);

// The settings of the piece that plays index-th of count pieces cut from a
// segment with `settings`: the first keeps the segment's transition and the
// others enter with a cut, only the last keeps the hold. A reversed
// segment's pieces lose the reversed file and stabilisation made for the
// whole span; resetPlayback also sets the speed curve to none and clears
// both for every piece. A single piece keeps the settings as they are.
SegmentSettings pieceSettings(const SegmentSettings& settings, std::size_t index, std::size_t count,
                              bool resetPlayback);

}  // namespace tandrel
