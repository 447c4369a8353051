/*
 * Measures camera shake on small grey frames and works out a correction for each frame against a
 * smoothed path. FFmpeg writes the span as raw frames, FrameMotionEstimator compares each with its
 * predecessor, first coarsely at half size and then finely at full size, and computeStabilization
 * sums the motions, smooths the sum and derives the shifts and a zoom. The estimator keeps the
 * previous frame, so frames must go in order and each sequence needs its own estimator.
 */
#include "fx/stabilization.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <system_error>

#include "core/ffmpeg_input.h"
#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "core/scratch_folder.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

constexpr int kCoarseRange = 12;
// One more than kCoarseRange, so shifted reads stay inside the half frame: columns 13..66 shifted
// by 12 reach 1..78.
constexpr int kCoarseMargin = 13;
constexpr int kFineRange = 2;
constexpr int kFineWindow = 2 * kFineRange + 1;
// The fine search reaches 2 × 12 + 2 = 26 pixels, so a margin of 28 keeps shifted reads inside the
// frame. It must grow with either range.
constexpr int kFineMargin = 28;
constexpr double kAnalysisFps = 30;
// Frames read at once from a grey file.
constexpr size_t kFramesPerRead = 64;

// Parabola vertex through the sums left, at and right of the minimum. An
// exact match (m = 0) is the offset itself: the sums around it differ only
// by the texture, not by a fraction of a pixel.
double subPixel(int64_t s1, int64_t m, int64_t s2) {
  // Sums of 30, 10 and 20 give c = 30 and (30 − 20) / 60 ≈ 0.17, a lean towards the smaller
  // right-hand sum. With c at 0 or below there is no valley to fit.
  const int64_t c = s1 + s2 - 2 * m;
  if (c <= 0 || m == 0) return 0;
  return std::clamp(double(s1 - s2) / (2.0 * double(c)), -0.5, 0.5);
}

std::ifstream openGrayFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "open " + file.string());
  return in;
}

// Calls eachFrame with every whole frame of the file, a few frames per read.
template <typename EachFrame>
void forEachGrayFrame(const fs::path& file, EachFrame&& eachFrame) {
  std::ifstream in = openGrayFile(file);
  // The buffer holds a whole number of frames, so none straddles two reads. Only the last read can
  // come up short, and its partial frame is skipped.
  std::vector<uint8_t> buffer(kGrayFrameBytes * kFramesPerRead);
  while (in) {
    in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
    const auto got = size_t(in.gcount());
    for (size_t at = 0; at + kGrayFrameBytes <= got; at += kGrayFrameBytes)
      eachFrame(GrayFrame(buffer.begin() + std::ptrdiff_t(at),
                          buffer.begin() + std::ptrdiff_t(at + kGrayFrameBytes)));
  }
  // Reaching the end sets the eof and fail bits, which is normal here; only the bad bit means a
  // read error.
  if (in.bad()) throw std::runtime_error("Cannot read " + file.string());
}

}  // namespace

GrayFrame halveGrayFrame(const GrayFrame& frame) {
  GrayFrame half(size_t(kHalfGrayWidth) * kHalfGrayHeight);
  for (int y = 0; y < kHalfGrayHeight; ++y) {
    const uint8_t* top = frame.data() + size_t(2 * y) * kGrayWidth;
    const uint8_t* bottom = top + kGrayWidth;
    uint8_t* out = half.data() + size_t(y) * kHalfGrayWidth;
    for (size_t x = 0; x < size_t(kHalfGrayWidth); ++x)
      out[x] = uint8_t((top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1]) >> 2);
  }
  return half;
}

int64_t blockDifference(const uint8_t* a, const uint8_t* b, int width, int height, int margin,
                        int dx, int dy) {
  int64_t sum = 0;
  for (int y = margin; y < height - margin; ++y) {
    const uint8_t* rowA = a + size_t(y) * size_t(width);
    // Moving the pointer by −dx lets both rows share the index x. margin must be at least |dx| and
    // |dy|, or the reads leave b.
    const uint8_t* rowB = b + ptrdiff_t(y - dy) * width - dx;
    int rowSum = 0;
    for (int x = margin; x < width - margin; ++x) rowSum += std::abs(rowA[x] - rowB[x]);
    sum += rowSum;
  }
  return sum;
}

namespace {

// Between offsets with equal sums the one nearer no motion wins: frames
// without texture (black, a flat colour) match at every offset and must
// not read as the largest shake the search can find.
bool nearer(int dx, int dy, int thanX, int thanY) {
  return std::abs(dx) + std::abs(dy) < std::abs(thanX) + std::abs(thanY);
}

}  // namespace

FrameMotion FrameMotionEstimator::next(GrayFrame frame) {
  GrayFrame half = halveGrayFrame(frame);
  FrameMotion motion;
  if (!previous_.empty()) {
    int coarseX = 0;
    int coarseY = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    // Tries 25 × 25 offsets on the halves. One step there is two full-size pixels, so the search
    // spans ±24 pixels with far fewer comparisons.
    for (int dy = -kCoarseRange; dy <= kCoarseRange; ++dy) {
      for (int dx = -kCoarseRange; dx <= kCoarseRange; ++dx) {
        const int64_t sum = blockDifference(half.data(), previousHalf_.data(), kHalfGrayWidth,
                                            kHalfGrayHeight, kCoarseMargin, dx, dy);
        if (sum < best || (sum == best && nearer(dx, dy, coarseX, coarseY))) {
          best = sum;
          coarseX = dx;
          coarseY = dy;
        }
      }
    }
    // Sums of the fine window, [row][column] from (2dx − 2, 2dy − 2).
    std::array<std::array<int64_t, kFineWindow>, kFineWindow> sums{};
    int bestRow = 0;
    int bestColumn = 0;
    // Starts over, because sums over half frames and full frames can't be compared.
    best = std::numeric_limits<int64_t>::max();
    for (int row = 0; row < kFineWindow; ++row) {
      for (int column = 0; column < kFineWindow; ++column) {
        // The window is centred on the doubled coarse offset: a coarseX of 3 tries 4..8.
        const int dx = 2 * coarseX - kFineRange + column;
        const int dy = 2 * coarseY - kFineRange + row;
        sums[row][column] = blockDifference(frame.data(), previous_.data(), kGrayWidth, kGrayHeight,
                                            kFineMargin, dx, dy);
        if (sums[row][column] < best ||
            (sums[row][column] == best && nearer(dx, dy, 2 * coarseX - kFineRange + bestColumn,
                                                 2 * coarseY - kFineRange + bestRow))) {
          best = sums[row][column];
          bestRow = row;
          bestColumn = column;
        }
      }
    }
    // At the window's edge one neighbouring sum is missing, so that axis keeps its whole-pixel
    // offset.
    const bool innerColumn = bestColumn > 0 && bestColumn < kFineWindow - 1;
    const bool innerRow = bestRow > 0 && bestRow < kFineWindow - 1;
    const double refineX =
        innerColumn ? subPixel(sums[bestRow][bestColumn - 1], best, sums[bestRow][bestColumn + 1])
                    : 0;
    const double refineY =
        innerRow ? subPixel(sums[bestRow - 1][bestColumn], best, sums[bestRow + 1][bestColumn]) : 0;
    motion.dx = 2 * coarseX - kFineRange + bestColumn + refineX;
    motion.dy = 2 * coarseY - kFineRange + bestRow + refineY;
  }
  previous_ = std::move(frame);
  previousHalf_ = std::move(half);
  return motion;
}

std::vector<FrameMotion> estimateFrameMotion(const std::vector<GrayFrame>& frames) {
  FrameMotionEstimator estimator;
  std::vector<FrameMotion> motions;
  motions.reserve(frames.size());
  for (const GrayFrame& frame : frames) motions.push_back(estimator.next(frame));
  return motions;
}

StabilizationWindow stabilizationWindow(double strength) {
  const double s = std::clamp(strength, 0.0, 1.0);
  // Strength 0 still smooths, with σ = 6 frames and radius 18; strength 1 gives 60 frames, or 2
  // seconds, and radius 180.
  const double sigma = (1.8 * s + 0.2) * kAnalysisFps;
  return {sigma, int(std::ceil(3 * sigma))};
}

StabilizationData computeStabilization(const std::vector<FrameMotion>& motions, double strength) {
  const auto n = std::ptrdiff_t(motions.size());
  std::vector<double> pathX(motions.size());
  std::vector<double> pathY(motions.size());
  // Starts at 1, so the path begins at 0 and the first motion is ignored.
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    pathX[i] = pathX[i - 1] + motions[i].dx;
    pathY[i] = pathY[i - 1] + motions[i].dy;
  }
  const StabilizationWindow window = stabilizationWindow(strength);
  const double sigma = window.sigma;
  const auto radius = std::ptrdiff_t(window.radius);
  std::vector<double> weights(size_t(radius) + 1);
  // The curve is symmetric, so one half indexed by distance is enough. It isn't normalised here
  // because the window is cut short near both ends; dividing by total does that for each frame.
  for (std::ptrdiff_t k = 0; k <= radius; ++k)
    weights[k] = std::exp(-0.5 * double(k * k) / (sigma * sigma));

  std::vector<double> correctionX(motions.size());
  std::vector<double> correctionY(motions.size());
  double largest = 0;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double sumX = 0;
    double sumY = 0;
    double total = 0;
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(i - radius, 0);
         j <= std::min(n - 1, i + radius); ++j) {
      const double w = weights[std::abs(j - i)];
      sumX += w * pathX[j];
      sumY += w * pathY[j];
      total += w;
    }
    // Dividing by the frame size gives fractions of the picture, which hold at other resolutions
    // even though the analysis scaling ignores the aspect ratio.
    correctionX[i] = (pathX[i] - sumX / total) / kGrayWidth;
    correctionY[i] = (pathY[i] - sumY / total) / kGrayHeight;
    largest = std::max({largest, std::abs(correctionX[i]), std::abs(correctionY[i])});
  }
  StabilizationData data;
  data.strength = strength;
  // A zoom z hides (1 − 1/z) / 2 on each side. A largest correction of 0.05 needs 1 / 0.9 ≈ 1.11;
  // one of 0.1 would need 1.25 and is held at 1.15.
  data.zoom = std::clamp(1.0 / (1.0 - 2.0 * largest), 1.0, 1.15);
  // At zoom 1.15 this is about 0.065, so a correction of 0.1 is cut to that and some shake
  // remains.
  const double limit = (1.0 - 1.0 / data.zoom) / 2.0;
  std::vector<StabilizationPoint> path;
  path.reserve(motions.size());
  // Times come from the index and are rounded singly, so errors don't add up: 0, 33, 67, 100 ms.
  for (std::ptrdiff_t i = 0; i < n; ++i)
    path.push_back({std::llround(double(i) * 1000.0 / kAnalysisFps),
                    std::clamp(correctionX[i], -limit, limit),
                    std::clamp(correctionY[i], -limit, limit)});
  data.path = std::move(path);
  return data;
}

StabilizationData analyzeStabilization(const std::vector<GrayFrame>& frames, double strength) {
  return computeStabilization(estimateFrameMotion(frames), strength);
}

std::vector<GrayFrame> readGrayFrames(const fs::path& file) {
  std::vector<GrayFrame> frames;
  forEachGrayFrame(file, [&](GrayFrame frame) { frames.push_back(std::move(frame)); });
  return frames;
}

StabilizationData analyzeGrayFile(const fs::path& file, double strength) {
  FrameMotionEstimator estimator;
  std::vector<FrameMotion> motions;
  forEachGrayFrame(file,
                   [&](GrayFrame frame) { motions.push_back(estimator.next(std::move(frame))); });
  return computeStabilization(motions, strength);
}

void writeGrayFile(const FfmpegService& ffmpeg, const std::string& source, int64_t durationMs,
                   int64_t startMs, const fs::path& output) {
  const std::string input = inputFile(source, source);
  const std::string program = ffmpeg.locator().require(Tool::ffmpeg);
  // -ss and -t stand before -i, so they apply to the input and FFmpeg reads just the span. The
  // filter's rate must agree with kAnalysisFps, from which the path's times are computed, and its
  // size with kGrayWidth and kGrayHeight.
  ffmpeg.runner().run(
      program, {"-hide_banner", "-loglevel", "error", "-y", "-ss", formatSecondsArg(startMs), "-t",
                formatSecondsArg(durationMs), "-i", input, "-an", "-vf",
                "fps=30,scale=160:96,format=gray", "-f", "rawvideo", output.string()});
}

std::vector<GrayFrame> extractGrayFrames(const FfmpegService& ffmpeg, const std::string& source,
                                         int64_t durationMs, int64_t startMs) {
  const ScratchFolder folder("tandrel_gray");
  const fs::path output = folder.path() / "f.gray";
  writeGrayFile(ffmpeg, source, durationMs, startMs, output);
  return readGrayFrames(output);
}

StabilizationData measureStabilization(const FfmpegService& ffmpeg, const std::string& source,
                                       int64_t durationMs, int64_t startMs, double strength) {
  const ScratchFolder folder("tandrel_gray");
  const fs::path output = folder.path() / "f.gray";
  writeGrayFile(ffmpeg, source, durationMs, startMs, output);
  return analyzeGrayFile(output, strength);
}

}  // namespace tandrel
