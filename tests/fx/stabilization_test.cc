#include "fx/stabilization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "scratch_folders.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::locatorWith;

// A blurred noise picture larger than a frame, so shifted windows of it
// stay textured everywhere.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

Texture makeTexture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> noise(size_t(width) * height);
  for (int& v : noise) v = int(random() % 256);
  Texture texture{width, height, std::vector<uint8_t>(noise.size())};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = x + dx;
          const int sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
          sum += noise[size_t(sy) * width + sx];
          ++count;
        }
      }
      texture.pixels[size_t(y) * width + x] = uint8_t(sum / count);
    }
  }
  return texture;
}

// The 160×96 window of the texture whose top left corner is (left, top).
GrayFrame window(const Texture& texture, int left, int top) {
  GrayFrame frame(kGrayFrameBytes);
  for (int y = 0; y < kGrayHeight; ++y)
    for (int x = 0; x < kGrayWidth; ++x)
      frame[size_t(y) * kGrayWidth + x] =
          texture.pixels[size_t(y + top) * texture.width + x + left];
  return frame;
}

// Motions [0, d] along x: with weight w of the neighbour, the largest
// correction is d·w/(1+w)/160. Returns the d that makes it `largest`.
std::vector<FrameMotion> twoFramesWithLargestCorrection(double largest, double strength) {
  const double sigma = stabilizationWindow(strength).sigma;
  const double w = std::exp(-0.5 / (sigma * sigma));
  return {{0, 0}, {largest * kGrayWidth * (1 + w) / w, 0}};
}

TEST(StabilizationTest, TimesAndIdenticalFrames) {
  const Texture texture = makeTexture(200, 140, 1);
  const std::vector<GrayFrame> frames(60, window(texture, 20, 20));
  for (const FrameMotion& motion : estimateFrameMotion(frames)) EXPECT_EQ(motion, FrameMotion{});
  const StabilizationData data = analyzeStabilization(frames, 0.5);
  EXPECT_EQ(data.zoom, 1.0);
  ASSERT_EQ(data.path.size(), 60u);
  const std::vector<int64_t> times = {0, 33, 67, 100, 133, 167};
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(data.path[i].time, times[i]);
  EXPECT_EQ(data.path[59].time, 1967);
  for (const StabilizationPoint& point : data.path) {
    EXPECT_EQ(point.dx, 0);
    EXPECT_EQ(point.dy, 0);
  }
}

TEST(StabilizationTest, ZoomAndLimitFollowTheLargestCorrection) {
  struct Case {
    double largest;
    double zoom;
    double limit;
  };
  for (const Case& c : {Case{0.05, 1 / 0.9, 0.05}, Case{0.2, 1.15, (1 - 1 / 1.15) / 2},
                        Case{0.5, 1.15, (1 - 1 / 1.15) / 2}, Case{0.6, 1.0, 0.0}}) {
    SCOPED_TRACE(c.largest);
    const StabilizationData data =
        computeStabilization(twoFramesWithLargestCorrection(c.largest, 0), 0);
    EXPECT_NEAR(data.zoom, c.zoom, 1e-9);
    ASSERT_EQ(data.path.size(), 2u);
    // The first frame lies below the smoothed path, the second above it.
    EXPECT_NEAR(data.path[0].dx, -std::min(c.largest, c.limit), 1e-9);
    EXPECT_NEAR(data.path[1].dx, std::min(c.largest, c.limit), 1e-9);
    EXPECT_EQ(data.path[1].dy, 0);
  }
  EXPECT_NEAR((1 - 1 / 1.15) / 2, 0.0652, 1e-4);
}

TEST(StabilizationTest, StrengthWindowAndEmptyInput) {
  const StabilizationWindow strong = stabilizationWindow(0.9);
  EXPECT_NEAR(strong.sigma, 54.6, 1e-9);
  EXPECT_EQ(strong.radius, 164);
  EXPECT_NEAR(stabilizationWindow(-1).sigma, 6, 1e-9);
  EXPECT_NEAR(stabilizationWindow(7).sigma, 60, 1e-9);

  const StabilizationData none = analyzeStabilization({}, 1.7);
  EXPECT_EQ(none.zoom, 1.0);
  EXPECT_TRUE(none.path.empty());
  EXPECT_EQ(none.strength, 1.7);
}

TEST(StabilizationTest, FindsShiftsAtFullAndSubPixelPrecision) {
  const Texture texture = makeTexture(240, 180, 2);
  // The picture moves 7 px right: the later window starts 7 px further left.
  const auto right = estimateFrameMotion({window(texture, 40, 40), window(texture, 33, 40)});
  EXPECT_NEAR(right[1].dx, 7, 0.15);
  EXPECT_NEAR(right[1].dy, 0, 0.15);
  const auto diagonal = estimateFrameMotion({window(texture, 40, 40), window(texture, 51, 45)});
  EXPECT_NEAR(diagonal[1].dx, -11, 0.15);
  EXPECT_NEAR(diagonal[1].dy, -5, 0.15);
  // Flat frames match at every offset: no motion, so a black stretch
  // neither moves the path nor zooms.
  const GrayFrame flat(kGrayFrameBytes, 90);
  const auto tie = estimateFrameMotion({flat, flat});
  EXPECT_EQ(tie[1], FrameMotion{});
  const StabilizationData black = analyzeStabilization(std::vector<GrayFrame>(30, flat), 0.9);
  EXPECT_EQ(black.zoom, 1.0);
  for (const auto& entry : black.path) {
    EXPECT_EQ(entry.dx, 0);
    EXPECT_EQ(entry.dy, 0);
  }
}

TEST(StabilizationTest, StreamedReadingEqualsWholeReading) {
  const testing::TempDir dir;
  const Texture texture = makeTexture(260, 200, 3);
  std::string bytes;
  std::mt19937 random(4);
  // More frames than one read holds, and a short tail.
  for (int i = 0; i < 150; ++i) {
    const GrayFrame frame = window(texture, 40 + int(random() % 30), 40 + int(random() % 30));
    bytes.append(frame.begin(), frame.end());
  }
  bytes.append(100, '\x7f');
  const fs::path file = dir / "f.gray";
  testing::writeFile(file, bytes);
  const std::vector<GrayFrame> frames = readGrayFrames(file);
  ASSERT_EQ(frames.size(), 150u);
  const StabilizationData whole = analyzeStabilization(frames, 0.25);
  EXPECT_EQ(analyzeGrayFile(file, 0.25), whole);
  EXPECT_GT(whole.zoom, 1.0);
}

// Runs with TMPDIR pointed at a fresh folder, so the test sees the
// extraction's working folders.
class GrayExtractionTest : public ::testing::Test {
 protected:
  std::vector<std::string> grayFolders() const {
    return testing::entriesStartingWith(scratch_.path(), "tandrel_gray");
  }

  testing::TempDir media_;
  testing::TempDir scratch_;
  testing::ScopedEnv tmp_{"TMPDIR", scratch_.path().string()};
};

TEST_F(GrayExtractionTest, ExtractsThirtyFramesASecondAndCleansUp) {
  const fs::path clip = media_ / "clip.mp4";
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=3", "-pix_fmt", "yuv420p"},
                     clip);
  const FfmpegService ffmpeg(locatorWith());
  const std::vector<GrayFrame> frames = extractGrayFrames(ffmpeg, clip.string(), 2000, 500);
  EXPECT_EQ(frames.size(), 60u);
  for (const GrayFrame& frame : frames) EXPECT_EQ(frame.size(), kGrayFrameBytes);
  EXPECT_TRUE(grayFolders().empty());
  const StabilizationData data = measureStabilization(ffmpeg, clip.string(), 2000, 500, 0.5);
  EXPECT_EQ(data.path.size(), 60u);
  EXPECT_TRUE(grayFolders().empty());
}

TEST_F(GrayExtractionTest, FailuresLeaveNoFolder) {
  ToolLocator nowhere = locatorWith();
  nowhere.environment = {{"PATH", media_.path().string()}};
  nowhere.isExecutable = [](const std::string&) { return false; };
  const FfmpegService missing(nowhere);
  const fs::path clip = media_ / "clip.mp4";
  testing::writeFile(clip, "not a video");
  EXPECT_THROW(extractGrayFrames(missing, clip.string(), 1000, 0), BinaryNotFoundFailure);
  EXPECT_THROW(extractGrayFrames(FfmpegService(locatorWith()), clip.string(), 1000, 0),
               ProcessFailure);
  EXPECT_TRUE(grayFolders().empty());
}

// A camera shake whose true path is known: a 1920×1080 window of a
// 2400×2400 fractal still, moved along two sines per axis for 4 s at 30 fps.
// The window's corner at frame n, in source pixels (what the crop takes).
struct KnownShake {
  static double x(int n) {
    const double t = n / 30.0;
    return std::trunc(240 + 60 * std::sin(2 * M_PI * 0.7 * t) + 25 * std::sin(2 * M_PI * 2.3 * t));
  }
  static double y(int n) {
    const double t = n / 30.0;
    return std::trunc(660 + 50 * std::sin(2 * M_PI * 0.5 * t + 1) +
                      20 * std::sin(2 * M_PI * 1.9 * t));
  }
  // The content's motion from frame n − 1 to n in pixels of the grey
  // frames: against the window's, scaled by 160/1920 and 96/1080.
  static FrameMotion truth(int n) {
    return {-(x(n) - x(n - 1)) * kGrayWidth / 1920.0, -(y(n) - y(n - 1)) * kGrayHeight / 1080.0};
  }
  static void make(const fs::path& file) {
    const std::string graph =
        "mandelbrot=s=2400x2400:rate=30,trim=end_frame=1,loop=loop=119:size=1,"
        "setpts=N/30/TB,crop=w=1920:h=1080:"
        "x='trunc(240+60*sin(2*PI*0.7*n/30)+25*sin(2*PI*2.3*n/30))':"
        "y='trunc(660+50*sin(2*PI*0.5*n/30+1)+20*sin(2*PI*1.9*n/30))',format=yuv420p";
    testing::makeMedia({"-f", "lavfi", "-i", graph, "-frames:v", "120", "-c:v", "libx264", "-crf",
                        "16", "-preset", "veryfast"},
                       file);
  }
};

// FFmpeg's own shake detection on the same grey frames, for the log: the
// median of its local motions per frame (whole pixels). Its sign convention
// is not ours: the log takes whichever sign fits better.
std::vector<FrameMotion> vidstabMotions(const fs::path& clip, const fs::path& folder) {
  const fs::path result = folder / "shake.trf";
  testing::runTestFfmpeg(
      {"-i", clip.string(), "-vf",
       "scale=160:96,format=gray,vidstabdetect=shakiness=10:accuracy=15:result=" + result.string(),
       "-f", "null", "-"});
  std::vector<FrameMotion> motions;
  std::istringstream lines(testing::readFile(result));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Frame ", 0) != 0) continue;
    std::vector<double> xs;
    std::vector<double> ys;
    for (size_t at = line.find("(LM "); at != std::string::npos; at = line.find("(LM ", at + 1)) {
      std::istringstream fields(line.substr(at + 4));
      double vx = 0;
      double vy = 0;
      if (fields >> vx >> vy) {
        xs.push_back(vx);
        ys.push_back(vy);
      }
    }
    const auto median = [](std::vector<double> v) {
      if (v.empty()) return 0.0;
      std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
      return v[v.size() / 2];
    };
    motions.push_back({median(xs), median(ys)});
  }
  return motions;
}

TEST_F(GrayExtractionTest, AKnownShakeIsMeasuredWithinAQuarterPixel) {
  const fs::path clip = media_ / "shake.mp4";
  KnownShake::make(clip);
  const FfmpegService ffmpeg(locatorWith());
  const std::vector<GrayFrame> frames = extractGrayFrames(ffmpeg, clip.string(), 4000, 0);
  ASSERT_EQ(frames.size(), 120u);
  const std::vector<FrameMotion> motions = estimateFrameMotion(frames);

  double errorSum = 0;
  double pathX = 0;
  double pathY = 0;
  double truePathX = 0;
  double truePathY = 0;
  for (int n = 1; n < 120; ++n) {
    const FrameMotion truth = KnownShake::truth(n);
    errorSum += std::hypot(motions[size_t(n)].dx - truth.dx, motions[size_t(n)].dy - truth.dy);
    pathX += motions[size_t(n)].dx;
    pathY += motions[size_t(n)].dy;
    truePathX += truth.dx;
    truePathY += truth.dy;
  }
  const double meanError = errorSum / 119;
  const double drift = std::hypot(pathX - truePathX, pathY - truePathY);
  EXPECT_LE(meanError, 0.25);
  EXPECT_LE(drift, 3.0);

  // FFmpeg's detector as a reference, logged only.
  const std::vector<FrameMotion> reference = vidstabMotions(clip, media_.path());
  double referenceSum[2] = {0, 0};
  for (int n = 1; n < 120 && size_t(n) < reference.size(); ++n) {
    const FrameMotion truth = KnownShake::truth(n);
    for (const int sign : {0, 1}) {
      const double s = sign == 0 ? 1 : -1;
      referenceSum[sign] += std::hypot(s * reference[size_t(n)].dx - truth.dx,
                                       s * reference[size_t(n)].dy - truth.dy);
    }
  }
  std::printf("shake: mean error %.3f px, drift %.2f px; vidstabdetect %.3f px\n", meanError, drift,
              std::min(referenceSum[0], referenceSum[1]) / 119);
}

}  // namespace
}  // namespace tandrel
