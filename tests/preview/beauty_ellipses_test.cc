#include "preview/beauty_ellipses.h"

#include <gtest/gtest.h>

#include "preview/segment_framing_steps.h"

namespace tandrel {
namespace {

void expectEllipse(const FaceEllipse& actual, const FaceEllipse& expected) {
  EXPECT_NEAR(actual.cx, expected.cx, 1e-9);
  EXPECT_NEAR(actual.cy, expected.cy, 1e-9);
  EXPECT_NEAR(actual.rx, expected.rx, 1e-9);
  EXPECT_NEAR(actual.ry, expected.ry, 1e-9);
}

TEST(BeautyEllipsesTest, TrackSampling) {
  const FaceEllipseTrack track{
      {{100, {0.2, 0.4, 0.1, 0.2}}, {300, {0.4, 0.2, 0.3, 0.0}}, {500, {0.6, 0.6, 0.1, 0.1}}}};
  const std::pair<int64_t, FaceEllipse> cases[] = {
      {0, {0.2, 0.4, 0.1, 0.2}},    {100, {0.2, 0.4, 0.1, 0.2}}, {200, {0.3, 0.3, 0.2, 0.1}},
      {400, {0.5, 0.4, 0.2, 0.05}}, {900, {0.6, 0.6, 0.1, 0.1}},
  };
  for (const auto& [t, expected] : cases) {
    SCOPED_TRACE(t);
    expectEllipse(ellipseAt(track, t), expected);
  }
  expectEllipse(ellipseAt({}, 50), {0, 0, 0, 0});

  // A face whose radius has shrunk to nothing is dropped.
  const FaceTrackSet faces{{track, {{{0, {0.5, 0.5, 0.002, 0.3}}}}}, 1920, 1080, 0.2};
  EXPECT_EQ(ellipsesAt(faces, 300).size(), 0u);  // ry 0 at 300
  EXPECT_EQ(ellipsesAt(faces, 200).size(), 1u);
}

TEST(BeautyEllipsesTest, FitBlackMapsIntoTheContentRectangle) {
  // A 16:9 source contained in a 9:16 canvas: a band across the middle.
  const SourceRect content = fitContentRect(16.0 / 9, 9.0 / 16);
  const std::vector<SourceMapping> mappings{{{0, 0, 1, 1}, content}};
  const auto mapped = mapEllipses({{0.5, 0.5, 0.1, 0.2}, {0.25, 0, 0.1, 0.1}}, mappings);
  ASSERT_EQ(mapped.size(), 2u);
  const double band = content.height();
  expectEllipse(mapped[0], {0.5, 0.5, 0.1, 0.2 * band});
  expectEllipse(mapped[1], {0.25, content.top, 0.1, 0.1 * band});
}

TEST(BeautyEllipsesTest, SplitScreenMappingsAndCentresOutside) {
  // Two panels: the left third on top, the right third below.
  const std::vector<SourceMapping> mappings{{{0, 0, 1.0 / 3, 1}, {0, 0, 1, 0.5}},
                                            {{2.0 / 3, 0, 1, 1}, {0, 0.5, 1, 1}}};
  const auto mapped = mapEllipses(
      {{1.0 / 6, 0.5, 0.05, 0.1}, {0.5, 0.5, 0.1, 0.1}, {5.0 / 6, 0.2, 0.05, 0.1}}, mappings);
  ASSERT_EQ(mapped.size(), 2u);  // the middle face lies in neither crop
  expectEllipse(mapped[0], {0.5, 0.25, 0.15, 0.05});
  expectEllipse(mapped[1], {0.5, 0.6, 0.15, 0.05});
}

TEST(BeautyEllipsesTest, BlurRadius) {
  const FaceTrackSet faces{{}, 1920, 1080, 0.2};
  const SourceMapping whole{{0, 0, 1, 1}, {0, 0, 1, 1}};
  EXPECT_EQ(beautyBlurRadius(faces, 0.5, whole, 1920), 0);
  // base = 0.045 × 0.2 × 1080 = 9.72 px of source, scaled to the canvas.
  EXPECT_NEAR(beautyBlurRadius(faces, 1, whole, 1920), 9.72 / 1080 * 1920, 1e-9);
  // Tiny faces keep the 1.5-pixel floor.
  const FaceTrackSet tiny{{}, 1920, 1080, 0.001};
  EXPECT_NEAR(beautyBlurRadius(tiny, 1, whole, 1080), 1.5, 1e-9);
}

}  // namespace
}  // namespace tandrel
