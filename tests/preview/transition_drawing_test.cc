/*
 * Checks transitions twice: first as plain arithmetic, then as pixels drawn by the real renderer.
 * A mask function gives the opacity of the incoming picture for a progress p at a point (u, v) of
 * the box, and TransitionView builds a scene tree from the type, the progress and the two
 * pictures. The pixel tests draw that tree into an offscreen framebuffer, once for each GL API,
 * and skip an API that cannot be set up here.
 */
#include "preview/transition_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"

namespace tandrel {
namespace {

using T = TransitionType;

struct MaskCase {
  const char* name;
  TransitionType type;
  double p;
  double u;
  double v;
  double expected;
};

TEST(TransitionMaskTest, OpacityOfTheIncomingPicture) {
  const double a = 9.0 / 16;
  // A wipe to the left has its edge at u = 1 - p: at p 0.25 that is 0.75, so 0.74 still shows the
  // outgoing picture and 0.76 the incoming one. fadeBlack spends its first half going to black, so
  // the incoming picture has opacity (0.75 - 0.5) * 2 = 0.5 at three quarters.
  const MaskCase cases[] = {
      {"cut below 1", T::cut, 0.999, 0.5, 0.5, 0},
      {"cut at 1", T::cut, 1, 0.5, 0.5, 1},
      {"fadeBlack half way is black alone", T::fadeBlack, 0.5, 0.5, 0.5, 0},
      {"fadeBlack at three quarters", T::fadeBlack, 0.75, 0.5, 0.5, 0.5},
      {"wipeLeft left of the edge", T::wipeLeft, 0.25, 0.74, 0.5, 0},
      {"wipeLeft right of the edge", T::wipeLeft, 0.25, 0.76, 0.5, 1},
      {"smoothLeft half way ramps across", T::smoothLeft, 0.5, 0.3, 0.5, smoothStep(0, 1, 0.3)},
      {"circleOpen at 0, centre", T::circleOpen, 0, 0.5, 0.5, 0},
      {"circleOpen at 0, corner", T::circleOpen, 0, 0, 0, 0},
      {"circleOpen at 1, centre", T::circleOpen, 1, 0.5, 0.5, 1},
      {"circleOpen at 1, corner", T::circleOpen, 1, 1, 1, 1},
      {"circleClose opens the corners first", T::circleClose, 0.5, 1, 0, 1},
      {"circleClose opens the centre last", T::circleClose, 0.5, 0.5, 0.5, 0},
      {"zoomIn at 0.6", T::zoomIn, 0.6, 0.5, 0.5, 1 - smoothStep(0, 0.5, 0.4)},
      {"fade", T::fade, 0.3, 0.1, 0.9, 0.3},
      {"progress below 0 is 0", T::fade, -2, 0.5, 0.5, 0},
      {"progress above 1 is 1", T::fade, 3, 0.5, 0.5, 1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(transitionMaskAt(c.type, c.p, c.u, c.v, a), c.expected, 1e-9) << c.name;
  }
  // Distances are scaled so that a corner is at 1 whatever the aspect; a point half way to the
  // corner is at 0.5.
  EXPECT_NEAR(centerDistance(0, 0, a), 1, 1e-12);
  EXPECT_NEAR(centerDistance(0.5 + 0.25, 0.5 + 0.25, a), 0.5, 1e-12);
}

TEST(TransitionMaskTest, ZoomSlideAndStops) {
  EXPECT_DOUBLE_EQ(zoomOutScale(0), 1);
  EXPECT_DOUBLE_EQ(zoomOutScale(0.6), 100);
  // Offsets are fractions of the box, x then y. At the end of slideDown the outgoing picture is
  // one full height below and the incoming one is in place.
  const SlideOffsets down = slideOffsets(T::slideDown, 1);
  EXPECT_EQ(down.from, (std::pair{0.0, 1.0}));
  EXPECT_EQ(down.to, (std::pair{0.0, 0.0}));
  // The pictures stay one box width apart, 0.75 - (-0.25) = 1, so no gap opens between them.
  const SlideOffsets left = slideOffsets(T::slideLeft, 0.25);
  EXPECT_EQ(left.from, (std::pair{-0.25, 0.0}));
  EXPECT_EQ(left.to, (std::pair{0.75, 0.0}));
  // 48 intervals need 49 stops, both ends included; stop 12 is 12 / 48 = 0.25.
  EXPECT_EQ(gradientStops(48).size(), 49U);
  EXPECT_DOUBLE_EQ(gradientStops(48)[12], 0.25);
  // Values outside 0..1 are clamped before they become colours.
  EXPECT_EQ(maskColors({-0.5, 0.25, 1.5}), (std::vector<float>{0, 0.25f, 1}));
  EXPECT_EQ(transitionShapeOf(T::pixelize), TransitionShape::mix);
  EXPECT_EQ(transitionShapeOf(T::radial), TransitionShape::sweep);
  EXPECT_EQ(transitionShapeOf(T::squeeze), TransitionShape::squeeze);
}

SceneNodePtr flat(SceneColor color) { return sceneNode(SolidNode{{0, 0, 96, 48}, color}); }

// The child of the clip the view builds.
const SceneNode& clipped(const SceneNodePtr& view) {
  // The reference points into the tree, so the view must stay alive while it is used. Throws if
  // the outermost node is not a clip.
  return *std::get<ClipNode>(view->value).child;
}

TEST(TransitionViewTest, HorizontalBlurOnlyWhereItShows) {
  // Returns a copy of the blur node, since the tree it came from is destroyed when the lambda
  // returns.
  const auto blurOf = [](double p) -> std::optional<BlurNode> {
    const TransitionView view{T::hBlur, p, flat({1, 0, 0, 1}), flat({0, 0, 1, 1})};
    // The tree must outlive the reference into it.
    const SceneNodePtr built = view.build({0, 0, 96, 48});
    const SceneNode& inner = clipped(built);
    if (const auto* blur = std::get_if<BlurNode>(&inner.value)) return *blur;
    return std::nullopt;
  };
  EXPECT_FALSE(blurOf(0.01)) << "sigma 0.4 is below 0.5";
  ASSERT_TRUE(blurOf(0.5));
  // Both values fit a sigma of 40 * p: 0.4 at 0.01, too weak to get a blur node, and 20 at 0.5.
  EXPECT_DOUBLE_EQ(blurOf(0.5)->sigma, 20);
  EXPECT_TRUE(blurOf(0.5)->horizontalOnly);
  // A box of height 0 takes the aspect 1 and still builds.
  EXPECT_TRUE((TransitionView{T::circleOpen, 0.5, flat({}), flat({})}.build({0, 0, 10, 0})));
}

struct PixelCase {
  const char* name;
  TransitionType type;
  double p;
  int x;
  int y;
  int red;
  int green;
  int blue;
};

// Red outgoing and blue incoming pictures over a 96 × 48 box.
class TransitionPixelsTest : public ::testing::TestWithParam<OffscreenGl::Api> {};

TEST_P(TransitionPixelsTest, OneRowPerShape) {
  // Optional so that it can be built inside the try block and still be used after it.
  std::optional<OffscreenGl> gl;
  try {
    gl.emplace(96, 48, GetParam());
  } catch (const std::exception& error) {
    GTEST_SKIP() << error.what();
  }
  // Declared after gl and so destroyed before it, while the GL context still exists.
  SceneRenderer renderer;
  const int fade = static_cast<int>(std::lround(255 * (1 - smoothStep(0, 0.5, 0.4))));
  // The stop at u = 0.25 lies on the pixel centre x = 23.5.
  const int smooth = static_cast<int>(std::lround(255 * smoothStep(0, 1, 23.5 / 96)));
  // A fade at 0.25 mixes 255 * 0.75 = 191 red with 64 blue. fadeWhite at 0.25 has the outgoing
  // picture half gone over white, which lifts green and blue to 128. The wipe's edge is at x 96 *
  // 0.75 = 72, between the samples at 60 and 80. Squeeze at 0.5 leaves the outgoing picture half
  // its height, y 12 to 36, so y 4 shows the incoming one.
  const PixelCase cases[] = {
      {"mix: fade", T::fade, 0.25, 48, 24, 191, 0, 64},
      {"throughColor: white under the outgoing", T::fadeWhite, 0.25, 48, 24, 255, 128, 128},
      {"throughColor: the incoming over white", T::fadeWhite, 0.75, 48, 24, 128, 128, 255},
      {"horizontal: wipe keeps the left", T::wipeLeft, 0.25, 60, 24, 255, 0, 0},
      {"horizontal: wipe shows the right quarter", T::wipeLeft, 0.25, 80, 24, 0, 0, 255},
      {"horizontal: smooth ramp", T::smoothLeft, 0.5, 23, 24, 255 - smooth, 0, smooth},
      {"vertical: top stays", T::wipeUp, 0.5, 48, 10, 255, 0, 0},
      {"vertical: bottom shows", T::wipeUp, 0.5, 48, 40, 0, 0, 255},
      {"circle: centre open", T::circleOpen, 0.5, 48, 24, 0, 0, 255},
      {"circle: corner closed", T::circleOpen, 0.5, 0, 0, 255, 0, 0},
      {"sweep: right of the centre", T::radial, 0.5, 80, 24, 0, 0, 255},
      {"sweep: left of the centre", T::radial, 0.5, 15, 24, 255, 0, 0},
      {"slide: outgoing on the left", T::slideLeft, 0.5, 20, 24, 255, 0, 0},
      {"slide: incoming on the right", T::slideLeft, 0.5, 70, 24, 0, 0, 255},
      {"slide down done: incoming in place", T::slideDown, 1, 48, 2, 0, 0, 255},
      {"squeeze: outgoing in the middle", T::squeeze, 0.5, 48, 24, 255, 0, 0},
      {"squeeze: incoming above", T::squeeze, 0.5, 48, 4, 0, 0, 255},
      {"zoom: faint incoming over the grown outgoing", T::zoomIn, 0.6, 48, 24, 255 - fade, 0, fade},
  };
  for (const auto& c : cases) {
    const TransitionView view{c.type, c.p, flat({1, 0, 0, 1}), flat({0, 0, 1, 1})};
    renderer.draw(view.build({0, 0, 96, 48}), gl->framebuffer(), 96, 48, 1);
    const auto pixels = gl->readPixels();
    // Four bytes per pixel in rows of 96: the pixel (48, 24) starts at (24 * 96 + 48) * 4 = 9408.
    const auto* px = &pixels[(static_cast<size_t>(c.y) * 96 + c.x) * 4];
    EXPECT_NEAR(px[0], c.red, 3) << c.name;
    EXPECT_NEAR(px[1], c.green, 3) << c.name;
    EXPECT_NEAR(px[2], c.blue, 3) << c.name;
    // Both pictures are opaque, so the result must be as well; a mask that let the background
    // through would lower the alpha.
    EXPECT_EQ(px[3], 255) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Apis, TransitionPixelsTest,
                         ::testing::Values(OffscreenGl::Api::openGl33Core,
                                           OffscreenGl::Api::openGlEs30));

}  // namespace
}  // namespace tandrel
