// Face ellipses for skin beautify: following faces through a track, their
// keys, the thinning of keys and the frame size the ellipses refer to.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <string>
#include <vector>

#include "fx/face_track.h"

namespace tandrel {
namespace {

FaceBox ellipseTestBox(double cx, double cy, double side, double score = 0.9) {
  return {cx - side / 2, cy - side / 2, side, side, score};
}

FaceTrackData ellipseTestTrack(std::vector<FaceTrackSample> samples, int width = 1920,
                               int height = 1080) {
  FaceTrackData data;
  data.width = width;
  data.height = height;
  data.startMs = samples.empty() ? 0 : samples.front().tMs;
  data.endMs = samples.empty() ? 0 : samples.back().tMs;
  data.fps = 3;
  data.samples = std::move(samples);
  return data;
}

// The centre x of each track at its first key that has a face.
std::vector<double> firstCentres(const FaceTrackSet& set) {
  std::vector<double> centres;
  for (const FaceEllipseTrack& track : set.tracks) {
    for (const FaceEllipseKeyframe& key : track.keys) {
      if (key.ellipse.rx > 0) {
        centres.push_back(key.ellipse.cx);
        break;
      }
    }
  }
  return centres;
}

TEST(FaceEllipses, EllipseOfABoxAndItsText) {
  const FaceEllipse e = FaceEllipse::fromBox({0.2, 0.1, 0.2, 0.5, 1});
  EXPECT_DOUBLE_EQ(e.cx, 0.3);
  EXPECT_DOUBLE_EQ(e.cy, 0.1 + 0.25 - 0.03);
  EXPECT_DOUBLE_EQ(e.rx, 0.124);
  EXPECT_DOUBLE_EQ(e.ry, 0.36);
  EXPECT_EQ((FaceEllipse{0.5, 0.25, 0.1, 0.125}.toString()),
            "FaceEllipse(0.500, 0.250, 0.100, 0.125)");
  EXPECT_EQ((FaceEllipse{0.12345, 1, 0, 0.0006}.toString()),
            "FaceEllipse(0.123, 1.000, 0.000, 0.001)");
}

TEST(FaceEllipses, WhichFacesAreFollowed) {
  struct Case {
    const char* name;
    std::vector<FaceTrackSample> samples;
    std::vector<double> centres;  // first present centre x of each track, in order
  };
  const std::vector<Case> cases = {
      {"five good faces: the three largest, in order of size",
       {{0,
         {ellipseTestBox(0.1, 0.5, 0.05), ellipseTestBox(0.3, 0.5, 0.2),
          ellipseTestBox(0.5, 0.5, 0.04), ellipseTestBox(0.7, 0.5, 0.1),
          ellipseTestBox(0.9, 0.5, 0.15)}}},
       {0.3, 0.9, 0.7}},
      {"low scores and thin boxes are ignored",
       {{0,
         {ellipseTestBox(0.2, 0.5, 0.1, 0.59), ellipseTestBox(0.5, 0.5, 0.1, 0.6),
          FaceBox{0.7, 0.5, 0.01, 0.2, 0.9}, FaceBox{0.8, 0.5, 0.2, 0.01, 0.9}}}},
       {0.5}},
      {"a 0.11 move stays on its track (its first key the mean of both)",
       {{0, {ellipseTestBox(0.3, 0.5, 0.1)}}, {333, {ellipseTestBox(0.41, 0.5, 0.1)}}},
       {0.355}},
      {"a 0.13 move starts a new track",
       {{0, {ellipseTestBox(0.3, 0.5, 0.1)}}, {333, {ellipseTestBox(0.43, 0.5, 0.1)}}},
       {0.3, 0.43}},
      {"samples are taken in time order",
       {{333, {ellipseTestBox(0.43, 0.5, 0.1)}}, {0, {ellipseTestBox(0.3, 0.5, 0.1)}}},
       {0.3, 0.43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceTrackSet set =
        FaceTrackSet::fromTrackData(ellipseTestTrack(c.samples), 0, 1000, 0, 0);
    const std::vector<double> centres = firstCentres(set);
    ASSERT_EQ(centres.size(), c.centres.size());
    for (size_t i = 0; i < centres.size(); ++i) EXPECT_NEAR(centres[i], c.centres[i], 1e-9);
  }
}

TEST(FaceEllipses, AFarFaceTakesOverTheTrackSeenLongestAgo) {
  // Three tracks; at 1000 the middle one is seen again, at 2000 a face far
  // from all three takes over the one unseen longest (the left, last at 0).
  const FaceTrackData data = ellipseTestTrack({
      {0, {ellipseTestBox(0.1, 0.5, 0.1), ellipseTestBox(0.5, 0.5, 0.1)}},
      {500, {ellipseTestBox(0.9, 0.5, 0.1)}},
      {1000, {ellipseTestBox(0.5, 0.5, 0.1)}},
      {2000, {ellipseTestBox(0.3, 0.1, 0.1)}},
  });
  const FaceTrackSet set = FaceTrackSet::fromTrackData(data, 0, 2000, 0, 0);
  ASSERT_EQ(set.tracks.size(), 3U);
  const auto& left = set.tracks[0].keys;
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.back().t, 2000);
  EXPECT_NEAR(left.back().ellipse.cx, 0.3, 1e-9);
  EXPECT_GT(left.back().ellipse.rx, 0);
  // The others are absent at 2000.
  EXPECT_EQ(set.tracks[1].keys.back().ellipse.rx, 0);
  EXPECT_EQ(set.tracks[2].keys.back().ellipse.rx, 0);
}

TEST(FaceEllipses, KeysOfAFaceAbsentMidSpan) {
  // Times relative to the span start 1000; present at 1000, 2000 and 4000.
  FaceBoxesByTime boxes;
  boxes[1000] = ellipseTestBox(0.2, 0.5, 0.1);
  boxes[2000] = ellipseTestBox(0.4, 0.5, 0.1);
  boxes[4000] = ellipseTestBox(0.6, 0.5, 0.1);
  const auto keys = buildFaceEllipseKeys(boxes, {1000, 2000, 3000, 4000}, 1000);
  ASSERT_EQ(keys.size(), 4U);
  EXPECT_EQ(keys[0].t, 0);
  EXPECT_EQ(keys[3].t, 3000);
  EXPECT_NEAR(keys[0].ellipse.cx, 0.3, 1e-9) << "mean of 0.2 and 0.4";
  EXPECT_NEAR(keys[1].ellipse.cx, 0.3, 1e-9) << "mean of 0.2 and 0.4 (3000 has none)";
  EXPECT_NEAR(keys[1].ellipse.rx, 0.062, 1e-9);
  EXPECT_EQ(keys[2].ellipse, (FaceEllipse{keys[1].ellipse.cx, keys[1].ellipse.cy, 0, 0}));
  EXPECT_NEAR(keys[3].ellipse.cx, 0.6, 1e-9);

  // Absent before the first box: at the first box's centre.
  FaceBoxesByTime late;
  late[3000] = ellipseTestBox(0.7, 0.4, 0.1);
  const auto before = buildFaceEllipseKeys(late, {1000, 3000}, 1000);
  ASSERT_EQ(before.size(), 2U);
  EXPECT_NEAR(before[0].ellipse.cx, 0.7, 1e-9);
  EXPECT_NEAR(before[0].ellipse.cy, 0.4 - 0.006, 1e-9);
  EXPECT_EQ(before[0].ellipse.rx, 0);
  EXPECT_EQ(before[0].ellipse.ry, 0);
  EXPECT_TRUE(buildFaceEllipseKeys({}, {1000, 3000}, 1000).empty());
}

TEST(FaceEllipses, Thinning) {
  const std::vector<FaceEllipseKeyframe> two = {{0, {0.1, 0.2, 0.3, 0.4}},
                                                {500, {0.9, 0.1, 0.0, 0.7}}};
  EXPECT_EQ(simplifyFaceEllipseKeys(two), two);
  const std::vector<FaceEllipseKeyframe> line = {
      {0, {0.1, 0.2, 0.1, 0.1}}, {100, {0.2, 0.3, 0.15, 0.1}}, {200, {0.3, 0.4, 0.2, 0.1}}};
  EXPECT_EQ(simplifyFaceEllipseKeys(line),
            (std::vector<FaceEllipseKeyframe>{line.front(), line.back()}));
  // A bend just within 0.004 goes; just above it in one value stays.
  for (const auto& [bend, size] : {std::pair{0.0039, 2U}, {0.0041, 3U}}) {
    auto bent = line;
    bent[1].ellipse.ry += bend;
    EXPECT_EQ(simplifyFaceEllipseKeys(bent).size(), size) << bend;
  }
}

TEST(FaceEllipses, FrameSizeAndMedianHeight) {
  struct Case {
    const char* name;
    int trackWidth, trackHeight, width, height;
    int frameWidth, frameHeight;
  };
  const std::vector<Case> cases = {
      {"recorded rotated: turned back", 1920, 1080, 1080, 1920, 1920, 1080},
      {"recorded as tracked", 1920, 1080, 1920, 1080, 1920, 1080},
      {"odd sizes floor to even", 1920, 1080, 1081, 609, 1080, 608},
      {"unknown: the track's size", 1280, 720, 0, 0, 1280, 720},
      {"nothing known: 2", 0, 0, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceTrackData data = ellipseTestTrack({}, c.trackWidth, c.trackHeight);
    const FaceTrackSet set = FaceTrackSet::fromTrackData(data, 0, 1000, c.width, c.height);
    EXPECT_EQ(set.frameWidth, c.frameWidth);
    EXPECT_EQ(set.frameHeight, c.frameHeight);
    EXPECT_TRUE(set.tracks.empty());
    EXPECT_EQ(set.medianFaceHeight, 0);
  }
  // Heights 0.1, 0.2, 0.3, 0.4 over two samples: the upper middle.
  const FaceTrackData data = ellipseTestTrack({
      {0, {ellipseTestBox(0.2, 0.5, 0.1), ellipseTestBox(0.7, 0.5, 0.4)}},
      {333, {ellipseTestBox(0.2, 0.5, 0.2), ellipseTestBox(0.7, 0.5, 0.3)}},
      {5000, {ellipseTestBox(0.2, 0.5, 0.9)}},  // outside the span
  });
  EXPECT_DOUBLE_EQ(FaceTrackSet::fromTrackData(data, 0, 1000, 0, 0).medianFaceHeight, 0.3);
}

// A one-hour track at 3 samples a second whose face moves on a curve that
// keeps splitting one key off the end of each span.
FaceTrackData hourLongCurve() {
  std::vector<FaceTrackSample> samples;
  constexpr int kSamples = 10800;
  for (int i = 0; i < kSamples; ++i) {
    const double u = double(i) / (kSamples - 1);
    samples.push_back({int64_t(i) * 333, {ellipseTestBox(0.1 + 0.8 * std::pow(u, 40), 0.5, 0.1)}});
  }
  return ellipseTestTrack(std::move(samples));
}

TEST(FaceEllipses, AnHourLongTrackThinsOnASmallStack) {
  const FaceTrackData data = hourLongCurve();
  struct Work {
    const FaceTrackData* data;
    FaceTrackSet set;
  } work{&data, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* arg) -> void* {
                  auto* w = static_cast<Work*>(arg);
                  w->set = FaceTrackSet::fromTrackData(*w->data, 0, w->data->endMs, 1920, 1080);
                  return nullptr;
                },
                &work),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(work.set.tracks.size(), 1U);
  const auto& keys = work.set.tracks[0].keys;
  ASSERT_GT(keys.size(), 2U);
  EXPECT_LT(keys.size(), 10800U);
  EXPECT_EQ(keys.front().t, 0);
  EXPECT_EQ(keys.back().t, data.endMs);
}

}  // namespace
}  // namespace tandrel
