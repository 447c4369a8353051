// The face tracker's pieces: its argument rules, the tiling of a frame, the
// merging of boxes and the calibration, and the detector on the annotated
// portrait.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "face_detector.h"
#include "frame_reader.h"
#include "options.h"
#include "support/test_support.h"

namespace facetrack {
namespace {

// The last argument is the video whatever it looks like, so "--start.mp4" is a file name here and
// not an unknown flag.
TEST(FacetrackPieces, ArgumentsInAnyOrderWithTheVideoLast) {
  const auto parsed = parseArguments({"--progress", "--fps", "2.5", "--end", "9000", "--ffmpeg",
                                      "/usr/bin/ffmpeg", "--start", "1000", "--start.mp4"});
  ASSERT_EQ(parsed.request, Request::track);
  EXPECT_EQ(parsed.options.ffmpeg, "/usr/bin/ffmpeg");
  EXPECT_EQ(parsed.options.startMs, 1000);
  EXPECT_EQ(parsed.options.endMs, 9000);
  EXPECT_EQ(parsed.options.fps, 2.5);
  EXPECT_TRUE(parsed.options.progress);
  EXPECT_EQ(parsed.options.video, "--start.mp4");
  EXPECT_EQ(parseArguments({"--version"}).request, Request::version);
  // A flag given twice is refused rather than one of them being chosen.
  EXPECT_EQ(parseArguments({"--ffmpeg", "a", "--ffmpeg", "b", "--start", "0", "--end", "1", "--fps",
                            "3", "v.mp4"})
                .request,
            Request::usage);
}

TEST(FacetrackPieces, TilesCoverTheLongSideWithOverlap) {
  // A tile is a square of the short side, and the offsets run evenly from 0 to longSide -
  // shortSide. 2160 x 1080 would be covered by two tiles edge to edge, yet three are expected, so
  // that neighbours overlap by half. 3000 x 1000 has four tiles 2000 / 3 = 666.7 apart, rounded to
  // 667 and 1333.
  const struct {
    int longSide, shortSide;
    std::vector<int> offsets;
  } cases[] = {
      {1920, 1080, {0, 840}},
      {1080, 1080, {0}},
      {2160, 1080, {0, 540, 1080}},
      {1081, 1080, {0, 1}},
      {3000, 1000, {0, 667, 1333, 2000}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tileOffsets(c.longSide, c.shortSide), c.offsets) << c.longSide << "x" << c.shortSide;
  }
}

TEST(FacetrackPieces, MergesOverlappingBoxesAndCalibrates) {
  // The first two boxes share 40 x 50 px of a union of 3000, an IoU of 0.67 and so above 0.3. They
  // become one box with the higher score and an x weighted by score, 179 / 1.7 = 105.3.
  const auto merged = mergeOverlapping(
      {{100, 100, 50, 50, 0.8}, {110, 100, 50, 50, 0.9}, {400, 100, 50, 50, 0.76}}, 0.3);
  ASSERT_EQ(merged.size(), 2U);
  EXPECT_EQ(merged[0].score, 0.9);
  EXPECT_NEAR(merged[0].x, (100 * 0.8 + 110 * 0.9) / 1.7, 1e-9);
  EXPECT_EQ(merged[1].x, 400);

  // Wider and taller, the centre raised; clipped at the frame's edges.
  const FaceBox box = calibratedFaceBox({100, 200, 100, 100, 0.9}, 1000, 500);
  EXPECT_NEAR(box.w * 1000, 105, 1e-9);
  EXPECT_NEAR(box.h * 500, 122, 1e-9);
  EXPECT_NEAR((box.y + box.h / 2) * 500, 250 - 8.5, 1e-9);
  // The centre is at 10 and the widened half width is 40 * 1.05 / 2 = 21, so the right edge falls
  // at 31 and the left one is cut at 0.
  const FaceBox corner = calibratedFaceBox({-10, -10, 40, 40, 0.8}, 100, 100);
  EXPECT_EQ(corner.x, 0);
  EXPECT_EQ(corner.y, 0);
  EXPECT_NEAR(corner.w, (10 + 21) / 100.0, 1e-9);
}

TEST(FacetrackPieces, FindsTheAnnotatedFaceOfThePortrait) {
  const std::string portrait = tandrel::testing::fixturePath("faces/astronaut.png").string();
  FrameReader reader("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", "file:" + portrait, "-vf",
                                "format=rgb24", "-f", "image2pipe", "-c:v", "pam", "pipe:1"});
  auto frame = reader.next();
  ASSERT_TRUE(frame);
  // The stream is read to its end before finish(), so that the exit status belongs to an ffmpeg
  // that could write all its output.
  while (reader.next()) {
  }
  EXPECT_EQ(reader.finish().exitStatus, 0);
  ASSERT_EQ(frame->width, 512);
  FaceDetector detector(std::string(TANDREL_BUNDLE_DIR) + "/data/assets/facetrack/" +
                        kModelFileName);
  // The Mat only points at the frame's pixels, so the frame must outlive this call.
  const auto faces =
      detector.detect(cv::Mat(frame->height, frame->width, CV_8UC3, frame->rgb.data()));
  ASSERT_EQ(faces.size(), 1U);
  // The detector answers in fractions of the frame, and the annotated box is in pixels.
  const PixelBox found{faces[0].x * 512, faces[0].y * 512, faces[0].w * 512, faces[0].h * 512, 1};
  const double overlap = intersectionOverUnion(found, {172, 58, 104, 120, 1});
  std::cout << "portrait: IoU " << overlap << ", score " << faces[0].score << "\n";
  EXPECT_GE(overlap, 0.8);
  EXPECT_GE(faces[0].score, 0.75);
}

}  // namespace
}  // namespace facetrack
