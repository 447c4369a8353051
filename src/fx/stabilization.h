#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "timeline/clip_records.h"

namespace tandrel {

class FfmpegService;

// Grey frames of the shake measurement: 8-bit, rows top to bottom.
inline constexpr int kGrayWidth = 160;
inline constexpr int kGrayHeight = 96;
inline constexpr size_t kGrayFrameBytes = size_t(kGrayWidth) * kGrayHeight;
inline constexpr int kHalfGrayWidth = kGrayWidth / 2;
inline constexpr int kHalfGrayHeight = kGrayHeight / 2;

using GrayFrame = std::vector<uint8_t>;

// How far the picture content moved from one frame to the next, in pixels of
// the 160×96 frames.
struct FrameMotion {
  double dx = 0;
  double dy = 0;
  bool operator==(const FrameMotion&) const = default;
};

// The 80×48 half of a 160×96 frame: each pixel the mean (rounded down) of
// its 2×2 block.
GrayFrame halveGrayFrame(const GrayFrame& frame);

// Sum over rows and columns margin..size−margin−1 of |a(x, y) − b(x − dx, y − dy)|.
int64_t blockDifference(const uint8_t* a, const uint8_t* b, int width, int height, int margin,
                        int dx, int dy);

// Measures frame to frame motion one frame at a time, holding only the
// previous frame and its half.
class FrameMotionEstimator {
 public:
  // The motion of `frame` against the previous one; (0, 0) for the first.
  FrameMotion next(GrayFrame frame);

 private:
  GrayFrame previous_;
  GrayFrame previousHalf_;
};

// One motion per frame (the first (0, 0)).
std::vector<FrameMotion> estimateFrameMotion(const std::vector<GrayFrame>& frames);

// The Gaussian smoothing of the camera path for a strength (clamped to
// 0..1): σ in frames and the window's radius ⌈3σ⌉.
struct StabilizationWindow {
  double sigma = 0;
  int radius = 0;
};
StabilizationWindow stabilizationWindow(double strength);

// The corrections against the smoothed camera path, the zoom that hides the
// shifted borders and the caller's strength as given.
StabilizationData computeStabilization(const std::vector<FrameMotion>& motions, double strength);

// estimateFrameMotion, then computeStabilization.
StabilizationData analyzeStabilization(const std::vector<GrayFrame>& frames, double strength);

// Reads a raw grey file (consecutive 15360-byte frames, a short tail
// dropped) whole.
std::vector<GrayFrame> readGrayFrames(const std::filesystem::path& file);

// analyzeStabilization on a raw grey file read a frame at a time, so a long
// segment never lies in memory whole. Same result as reading it whole.
StabilizationData analyzeGrayFile(const std::filesystem::path& file, double strength);

// Writes the span [startMs, startMs + durationMs) of source as raw 160×96
// grey frames at 30 fps into output. Throws BinaryNotFoundFailure,
// ProcessFailure, std::invalid_argument (source not a file).
void writeGrayFile(const FfmpegService& ffmpeg, const std::string& source, int64_t durationMs,
                   int64_t startMs, const std::filesystem::path& output);

// The grey frames of the span, through a "tandrel_gray…" folder in the
// system's temporary folder that is removed afterwards, also on failure.
std::vector<GrayFrame> extractGrayFrames(const FfmpegService& ffmpeg, const std::string& source,
                                         int64_t durationMs, int64_t startMs);

// The whole measurement of a span: grey frames into a temporary folder,
// then analyzeGrayFile. Blocks: call it on a worker.
StabilizationData measureStabilization(const FfmpegService& ffmpeg, const std::string& source,
                                       int64_t durationMs, int64_t startMs, double strength);

}  // namespace tandrel
