#include "fx/stabilization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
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
  // Flat frames: every offset ties and the first of each search wins.
  const GrayFrame flat(kGrayFrameBytes, 90);
  const auto tie = estimateFrameMotion({flat, flat});
  EXPECT_EQ(tie[1], (FrameMotion{-26, -26}));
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

}  // namespace
}  // namespace tandrel
