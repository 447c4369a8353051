// Window keyframes from face tracks: which face a sample gives, the mapping
// of its box and the clamps.
#include "fx/face_track_window_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fx/face_track.h"

namespace tandrel {
namespace {

// Feeds small handmade tracks to faceTrackWindowKeys and checks the keyframes that come back. A
// sample inside the span gives at most one key: its largest face scoring at least 0.6 is mapped to
// the output at the sample's own time, enlarged by 1.8 and clamped. The keys are then sorted by
// time and their centres averaged with their neighbours. The mapper and the time function are
// passed in, so each test controls both.
FaceTrackData trackOf(std::vector<FaceTrackSample> samples) {
  FaceTrackData data;
  data.width = 1920;
  data.height = 1080;
  data.startMs = 0;
  data.endMs = 10000;
  data.fps = 3;
  data.samples = std::move(samples);
  return data;
}

const TimedReframeMapper kIdentity = [](int64_t, double x, double y) {
  return CanvasFraction{x, y};
};
const auto kSameTime = [](int64_t t) { return t; };

TEST(FaceTrackWindowKeys, PicksTheLargestConfidentFaceOfEachSampleInTheSpan) {
  struct Case {
    const char* what;
    std::vector<FaceBox> faces;
    int64_t t;
    bool keyed;
    double x;  // centre of the chosen face
    // The box width times 1.8, held between 0.02 and 2: 0.2 gives 0.36, 0.005 gives 0.009 and is
    // raised to 0.02, 3 gives 5.4 and is cut to 2.
    double w;  // tracked width
  };
  const std::vector<Case> cases = {
      {"score 0.6 counts", {{0.1, 0.1, 0.2, 0.2, 0.6}}, 1000, true, 0.2, 0.36},
      {"score 0.59 does not", {{0.1, 0.1, 0.2, 0.2, 0.59}}, 1000, false, 0, 0},
      {"the larger of two",
       {{0.1, 0.1, 0.1, 0.1, 0.9}, {0.5, 0.1, 0.2, 0.2, 0.7}},
       1000,
       true,
       0.6,
       0.36},
      {"a larger face below the threshold is passed over",
       {{0.1, 0.1, 0.1, 0.1, 0.9}, {0.5, 0.1, 0.3, 0.3, 0.5}},
       1000,
       true,
       0.15,
       0.18},
      {"equal areas take the earlier",
       {{0.1, 0.1, 0.2, 0.1, 0.9}, {0.6, 0.1, 0.1, 0.2, 0.9}},
       1000,
       true,
       0.2,
       0.36},
      {"a width of 0.005 becomes 0.02", {{0.4, 0.1, 0.005, 0.2, 0.9}}, 1000, true, 0.4025, 0.02},
      {"a box wider than the frame is held at 2", {{-1, 0.1, 3, 0.2, 0.9}}, 1000, true, 0.5, 2},
      {"before the span", {{0.1, 0.1, 0.2, 0.2, 0.9}}, 999, false, 0, 0},
      {"the span's first ms", {{0.1, 0.1, 0.2, 0.2, 0.9}}, 1000, true, 0.2, 0.36},
      {"the span's last ms", {{0.1, 0.1, 0.2, 0.2, 0.9}}, 3000, true, 0.2, 0.36},
      {"after the span", {{0.1, 0.1, 0.2, 0.2, 0.9}}, 3001, false, 0, 0},
      {"no faces", {}, 2000, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The span is compared with track time, before the conversion: the sample at 1000 is kept
    // although its key lands at 0. With one sample, smoothing leaves the centre unchanged.
    const auto keys = faceTrackWindowKeys(trackOf({{c.t, c.faces}}), 1000, 3000, kIdentity,
                                          [](int64_t t) { return t - 1000; });
    ASSERT_EQ(keys.size(), c.keyed ? 1U : 0U);
    if (!c.keyed) continue;
    EXPECT_EQ(keys[0].t, c.t - 1000);
    EXPECT_NEAR(keys[0].x, c.x, 1e-12);
    EXPECT_NEAR(keys[0].w, c.w, 1e-12);
  }
}

TEST(FaceTrackWindowKeys, MapsEachSampleAtItsOwnTimeThenSortsAndSmooths) {
  // A crop panning right by 0.1 of the output a second: the face, standing
  // still in the source, moves left on the output.
  const TimedReframeMapper panning = [](int64_t t, double x, double y) {
    return CanvasFraction{x - 0.1 * double(t) / 1000, 1 - y};
  };
  // The samples are passed out of order, 2000, 0, 1000, so the time checks below prove the
  // sorting.
  const auto keys = faceTrackWindowKeys(trackOf({{2000, {FaceBox{0.5, 0.2, 0.1, 0.2, 0.9}}},
                                                 {0, {FaceBox{0.5, 0.2, 0.1, 0.2, 0.9}}},
                                                 {1000, {FaceBox{0.5, 0.2, 0.1, 0.2, 0.9}}}}),
                                        0, 10000, panning, kSameTime);
  ASSERT_EQ(keys.size(), 3U);
  EXPECT_EQ(keys[0].t, 0);
  EXPECT_EQ(keys[2].t, 2000);
  // Unsmoothed 0.55, 0.45, 0.35.
  EXPECT_NEAR(keys[0].x, (0.55 + 0.55 + 0.45) / 3, 1e-12);
  EXPECT_NEAR(keys[1].x, 0.45, 1e-12);
  // An end key has one neighbour and counts itself twice in the average of three; the middle one
  // gives (0.55 + 0.45 + 0.35) / 3 = 0.45.
  EXPECT_NEAR(keys[2].x, (0.45 + 0.35 + 0.35) / 3, 1e-12);
  EXPECT_NEAR(keys[1].y, 0.7, 1e-12) << "flipped corners give a positive height";
  EXPECT_NEAR(keys[1].h, 0.36, 1e-12);
  // A centre mapped outside the frame is held at its edge.
  const auto outside = faceTrackWindowKeys(
      trackOf({{0, {FaceBox{0.5, 0.2, 0.1, 0.2, 0.9}}}}), 0, 0,
      [](int64_t, double x, double y) {
        // Moves the centre (0.55, 0.3) to (-1.45, 2.3), beyond the frame on both axes.
        return CanvasFraction{x - 2, y + 2};
      },
      kSameTime);
  ASSERT_EQ(outside.size(), 1U);
  EXPECT_EQ(outside[0].x, 0);
  EXPECT_EQ(outside[0].y, 1);
}

}  // namespace
}  // namespace tandrel
