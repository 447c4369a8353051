/*
 * Checks the geometry behind the preview without drawing anything: where a video lands in its box,
 * how large a texture it needs, and how transforms combine. The first two tests run tables of
 * boxes through placeVideo and videoTextureSize. The others build a small scene tree or matrix and
 * compare the computed sizes and coefficients with values worked out by hand.
 */
#include "preview/preview_scene.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

void expectRect(const CanvasRect& actual, const CanvasRect& expected) {
  EXPECT_NEAR(actual.left, expected.left, 1e-9);
  EXPECT_NEAR(actual.top, expected.top, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(PreviewScene, PlacesVideoByFit) {
  struct Case {
    VideoFit fit;
    CanvasRect box;
    int videoWidth, videoHeight;
    // The target is in canvas units, the source in fractions of the video. Contain gives 540 *
    // 1080 / 1920 = 303.75 high, so the top is (960 - 303.75) / 2 = 328.125.
    CanvasRect target, source;
  };
  const Case cases[] = {
      // Landscape into portrait: bars above and below.
      {VideoFit::contain, {0, 0, 540, 960}, 1920, 1080, {0, 328.125, 540, 303.75}, {0, 0, 1, 1}},
      // Cover crops the sides: 960 high means 1706.67 wide, 540 of it shows.
      {VideoFit::cover,
       {10, 20, 540, 960},
       1920,
       1080,
       {10, 20, 540, 960},
       {(1 - 540 / (960 * 16 / 9.0)) / 2, 0, 540 / (960 * 16 / 9.0), 1}},
      {VideoFit::fill, {5, 5, 100, 100}, 1920, 1080, {5, 5, 100, 100}, {0, 0, 1, 1}},
      // Same aspect: every fit is the box.
      {VideoFit::cover, {0, 0, 192, 108}, 1920, 1080, {0, 0, 192, 108}, {0, 0, 1, 1}},
      // Unknown size: the box.
      {VideoFit::contain, {0, 0, 50, 60}, 0, 0, {0, 0, 50, 60}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fit));
    const VideoPlacement placement = placeVideo(c.fit, c.box, c.videoWidth, c.videoHeight);
    expectRect(placement.target, c.target);
    expectRect(placement.source, c.source);
  }
}

TEST(PreviewScene, TextureFollowsTheBoxUpToTheVideoSize) {
  struct Case {
    VideoFit fit;
    double boxWidth, boxHeight;
    TextureSize expected;
  };
  // Sizes round to whole pixels: 303.75 becomes 304 and 1706.67 becomes 1707. An empty box still
  // asks for 1 × 1.
  const Case cases[] = {
      {VideoFit::contain, 540, 960, {540, 304}},
      // Cover of a portrait box needs the full height.
      {VideoFit::cover, 540, 960, {1707, 960}},
      {VideoFit::fill, 320, 180, {320, 180}},
      // Never beyond the video's own size, keeping its aspect.
      {VideoFit::cover, 1080, 1920, {1920, 1080}},
      {VideoFit::contain, 4000, 4000, {1920, 1080}},
      {VideoFit::contain, 0, 0, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boxWidth);
    EXPECT_EQ(videoTextureSize(c.fit, c.boxWidth, c.boxHeight, 1920, 1080), c.expected);
  }
}

TEST(PreviewScene, VideoUsesCarryTheScaleAboveThem) {
  // The address is only a marker to compare, so collecting the uses must not dereference it.
  auto* output = reinterpret_cast<VideoOutput*>(0x10);
  const auto video = sceneNode(VideoNode{output, {0, 0, 100, 50}, VideoFit::cover});
  const auto scene = sceneNode(StackNode{{
      video,
      sceneNode(TransformNode{SceneAffine::scaling(3, 2) * SceneAffine::rotation(90),
                              sceneNode(OpacityNode{0.5, video})}),
      sceneNode(ShaderPassNode{"shaders/tone.frag", {}, {}, sceneNode(SolidNode{}), video}),
  }});
  const auto uses = sceneVideoUses(scene, 2);
  // One shared node counts once per place it appears. A wrong count must stop the test before the
  // indexing below.
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_DOUBLE_EQ(uses[0].width, 200);
  // The largest scale applies to both sides: 100 * 3 * 2 = 600 and 50 * 3 * 2 = 300, although the
  // turned width itself is stretched only by 2.
  EXPECT_NEAR(uses[1].width, 600, 1e-9);
  EXPECT_NEAR(uses[1].height, 300, 1e-9);
  EXPECT_EQ(uses[2].output, output);
  EXPECT_EQ(uses[2].fit, VideoFit::cover);
}

TEST(PreviewScene, AffineComposesInnerFirst) {
  const SceneAffine m = SceneAffine::translation(10, 0) * SceneAffine::rotation(90);
  // (1, 0) turns to (0, 1) on screen, then moves right.
  EXPECT_NEAR(m.a * 1 + m.e, 10, 1e-9);
  EXPECT_NEAR(m.b * 1 + m.f, 1, 1e-9);
  // The largest stretch in any direction counts: the turned axes alone grow by only about 3.04 and
  // 4.44.
  EXPECT_NEAR((SceneAffine::scaling(2, 5) * SceneAffine::rotation(30)).maxScale(), 5, 1e-9);
}

}  // namespace
}  // namespace tandrel
