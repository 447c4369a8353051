/*
 * Drives the preview's zoom and pan state and the transport bar's layout function with plain
 * numbers, without opening a window. PreviewZoom is told its view size, source size and pixel
 * ratio; percentages, scrolls, pinches and drags then change one transform made of a scale and an
 * offset. The fixture shows a 1080 x 1920 source in a 540 x 960 view, so fit is 50 % and scale 2
 * is 100 %. Its change counter shows which inputs altered nothing.
 */
#include "controls/preview_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "controls/transport_bar_layout.h"

namespace tandrel {
namespace {

void expectNear(ZoomVector actual, ZoomVector expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

TEST(PreviewZoom, ScaleMeasuresFromViewSourceAndPixelRatio) {
  struct Case {
    const char* what;
    ZoomSize view;
    std::optional<ZoomSize> source;
    double ratio;
    double fit;
    double largest;
  };
  // Fit is view over source times the pixel ratio, 540 / 1080 = 0.5, and falls back to 1 when a
  // size is absent or zero; a ratio of 0 counts as 1. The largest scale stays 64 while 400 % needs
  // less, as in 4 / 0.5 = 8. At fit 0.01 it needs 400, and the limit rises above that.
  const Case cases[] = {
      {"portrait source at half size", {540, 960}, ZoomSize{1080, 1920}, 1, 0.5, 64},
      {"no source", {540, 960}, std::nullopt, 1, 1, 64},
      {"source without a width", {540, 960}, ZoomSize{0, 1920}, 1, 1, 64},
      {"view not laid out yet", {0, 0}, ZoomSize{1080, 1920}, 1, 1, 64},
      {"device pixel ratio 2", {540, 960}, ZoomSize{1080, 1920}, 2, 1, 64},
      {"no device pixel ratio", {540, 960}, ZoomSize{1080, 1920}, 0, 0.5, 64},
      // 400 % of a huge source in a small view needs more than 64.
      {"huge source", {100, 100}, ZoomSize{10000, 10000}, 1, 0.01, 404},
  };
  for (const auto& c : cases) {
    PreviewZoom zoom;
    zoom.setViewSize(c.view);
    zoom.setSourceSize(c.source);
    zoom.setDevicePixelRatio(c.ratio);
    EXPECT_DOUBLE_EQ(zoom.fitScale(), c.fit) << c.what;
    EXPECT_NEAR(zoom.largestScale(), c.largest, 1e-9) << c.what;
  }
}

class ZoomedView : public ::testing::Test {
 protected:
  void SetUp() override {
    zoom_.setViewSize({540, 960});
    zoom_.setSourceSize(ZoomSize{1080, 1920});
    // Connected after the sizes are set, so the counter starts at 0 whatever those calls report.
    zoom_.onChange = [this] { ++changes_; };
  }

  PreviewZoom zoom_;
  int changes_ = 0;
};

TEST_F(ZoomedView, PercentagesCountSourcePixels) {
  EXPECT_TRUE(zoom_.transform().isIdentity());
  EXPECT_EQ(zoom_.shownPercentage(), 50);
  // The scale is the percentage over the 50 % shown at fit: 100 gives 2 and 400 gives 8.
  zoom_.choosePercentage(100);
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 2);
  EXPECT_EQ(zoom_.transform().offset, (ZoomVector{0, 0})) << "about the centre";
  EXPECT_EQ(zoom_.shownPercentage(), 100);
  zoom_.choosePercentage(400);
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 8);
  zoom_.chooseFit();
  EXPECT_TRUE(zoom_.transform().isIdentity());
  EXPECT_EQ(changes_, 3);

  // Without a source size the percentage is the scale itself.
  PreviewZoom plain;
  plain.setViewSize({300, 300});
  plain.choosePercentage(200);
  EXPECT_DOUBLE_EQ(plain.transform().scale, 2);
  EXPECT_EQ(plain.shownPercentage(), 200);
}

TEST_F(ZoomedView, ControlScrollZoomsAboutThePointer) {
  const ZoomVector pointer{100, 200};
  EXPECT_FALSE(zoom_.scroll(pointer, 0, -200, false)) << "without Control";
  EXPECT_FALSE(zoom_.scroll(pointer, 0, 0, true)) << "no movement";
  EXPECT_EQ(changes_, 0);

  // A movement of -200 doubles the scale and +200 halves it again. The pointer is 170 left of the
  // centre at 270; at scale 2 its point would land 340 left, so an offset of 170 has to bring it
  // back.
  EXPECT_TRUE(zoom_.scroll(pointer, 0, -200, true));
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 2);
  // The content point that was under the pointer (at fit, the pointer
  // itself) is still under it.
  expectNear(zoom_.transform().apply(pointer, zoom_.viewSize()), pointer, "after zooming in");
  // A horizontal scroll counts when there is no vertical one.
  EXPECT_TRUE(zoom_.scroll(pointer, 200, 0, true));
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 1);
  // Scales stop at 0.1 and at the largest scale.
  zoom_.scroll(pointer, 0, 5000, true);
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 0.1);
  zoom_.scroll(pointer, 0, -20000, true);
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 64);
}

TEST_F(ZoomedView, OffsetKeepsContentInViewAndNearFitSnapsBack) {
  zoom_.choosePercentage(100);  // scale 2
  zoom_.panBy({5000, -5000});
  // 540 * 3 / 2 - 40 and 960 * 3 / 2 - 40.
  EXPECT_EQ(zoom_.transform().offset, (ZoomVector{770, -1400}));

  // 540 * 1.1 / 2 - 40: zoomed out, the content may move until 40 px of it
  // are left in view.
  zoom_.apply({0.1, {-1000, 10}});
  EXPECT_EQ(zoom_.transform().offset, (ZoomVector{-257, 10}));
  // Content narrower than 40 px stays centred: the limit never goes below 0.
  PreviewZoom small;
  small.setViewSize({50, 50});
  // The limit works out as 50 * 1.1 / 2 - 40 = -12.5 here; left negative, it would turn the range
  // of allowed offsets inside out.
  small.apply({0.1, {10, -10}});
  EXPECT_EQ(small.transform(), (PreviewZoomTransform{0.1, {0, 0}}));

  // Going from scale 2 to 1.005 about the centre shrinks the offset in step, to 30 * 1.005 / 2,
  // about 15.1, too far out to snap. The pan leaves about 0.6 and 0.4, and the transform becomes
  // exactly the identity, scale included.
  zoom_.apply({2, {30, 0}});
  zoom_.zoomAbout({270, 480}, 1.005);
  EXPECT_FALSE(zoom_.transform().isIdentity()) << "still 15 px off";
  zoom_.panBy({-14.5, 0.4});
  EXPECT_TRUE(zoom_.transform().isIdentity()) << "within 1 px of the centre";
}

TEST_F(ZoomedView, TrackpadPansOnlyOnceZoomed) {
  zoom_.gestureStart({100, 100});
  zoom_.gestureUpdate(1.0, {30, 0});
  EXPECT_TRUE(zoom_.transform().isIdentity());
  EXPECT_EQ(changes_, 0);

  // A pinch zooms about where the gesture began.
  zoom_.gestureUpdate(2.0, {0, 0});
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 2);
  expectNear(zoom_.transform().apply({100, 100}, zoom_.viewSize()), {100, 100}, "pinch focus");

  zoom_.gestureStart({0, 0});
  const ZoomVector before = zoom_.transform().offset;
  // The factor multiplies the scale the gesture started from, so 1.0 keeps 2 and only the pan
  // counts; the later pinch by 2 makes 4.
  zoom_.gestureUpdate(1.0, {30, -10});
  expectNear(zoom_.transform().offset, {before.x + 30, before.y - 10}, "pan once zoomed");

  zoom_.pinch({270, 480}, 2);
  EXPECT_DOUBLE_EQ(zoom_.transform().scale, 4);
}

TEST_F(ZoomedView, MiddleButtonPansWithItsOwnPointer) {
  zoom_.choosePercentage(100);
  // The press remembers the pointer's id, and moves or releases with another id change nothing.
  // Moves are distances, not positions.
  zoom_.middlePress(1);
  EXPECT_FALSE(zoom_.middleMove(2, {10, 10})) << "another pointer";
  EXPECT_TRUE(zoom_.middleMove(1, {10, 5}));
  EXPECT_EQ(zoom_.transform().offset, (ZoomVector{10, 5}));
  zoom_.middleRelease(2);
  EXPECT_TRUE(zoom_.middlePanning());
  zoom_.middleRelease(1);
  EXPECT_FALSE(zoom_.middleMove(1, {10, 5}));
}

TEST_F(ZoomedView, SpaceGrabModeRunsTheDeferredActionOnlyWithoutDrag) {
  int runs = 0;
  const auto pressWithAction = [&](bool active, bool textFocused) {
    zoom_.spacePressed(active, textFocused);
    // The action is stored only when the press has entered grab mode, so the refused presses below
    // leave nothing to run.
    if (zoom_.grabMode()) zoom_.setDeferredSpaceAction([&] { ++runs; });
  };

  pressWithAction(true, false);
  EXPECT_FALSE(zoom_.grabMode()) << "not zoomed";

  zoom_.choosePercentage(100);
  pressWithAction(false, false);
  EXPECT_FALSE(zoom_.grabMode()) << "not the hovered preview";
  pressWithAction(true, true);
  EXPECT_FALSE(zoom_.grabMode()) << "a text field has the focus";

  // A tap runs the action once, on release.
  pressWithAction(true, false);
  EXPECT_TRUE(zoom_.grabMode());
  EXPECT_EQ(runs, 0);
  zoom_.spaceReleased();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(zoom_.grabMode());
  EXPECT_FALSE(zoom_.hasDeferredSpaceAction());
  zoom_.spaceReleased();
  EXPECT_EQ(runs, 1);

  // Held and dragged: pans; a key repeat after the drag keeps it a drag.
  pressWithAction(true, false);
  zoom_.grabDrag({20, 0});
  EXPECT_EQ(zoom_.transform().offset, (ZoomVector{20, 0}));
  // The repeat must not reset the drag flag, or the release would run the action stored before the
  // drag and runs would become 2.
  zoom_.spacePressed(true, false);
  EXPECT_TRUE(zoom_.dragged());
  zoom_.spaceReleased();
  EXPECT_EQ(runs, 1);
  zoom_.grabDrag({20, 0});
  EXPECT_EQ(zoom_.transform().offset, (ZoomVector{20, 0})) << "no pan outside grab mode";
}

TEST(PreviewZoomTransform, EqualityAndHash) {
  const PreviewZoomTransform a{2, {3, 4}};
  EXPECT_EQ(a, (PreviewZoomTransform{2, {3, 4}}));
  EXPECT_NE(a, (PreviewZoomTransform{2, {3, 5}}));
  EXPECT_EQ(std::hash<PreviewZoomTransform>{}(a), std::hash<PreviewZoomTransform>{}({2, {3, 4}}));
  // -0.0 equals 0.0 but differs in its bits, so a hash over the raw bits would give equal
  // transforms different hashes and break unordered containers.
  EXPECT_EQ(std::hash<PreviewZoomTransform>{}({}),
            std::hash<PreviewZoomTransform>{}({1, {-0.0, 0}}));
  EXPECT_TRUE(PreviewZoomTransform{}.isIdentity());
  EXPECT_FALSE(a.isIdentity());
}

TEST(TransportBarLayout, AdaptsToTheWidth) {
  struct Case {
    double width;
    bool compact;
    bool narrow;
    double rowWidth;
    double scale;
  };
  // Compact begins somewhere between 500 and 450, narrow between 380 and 370. Below 300 the row
  // keeps a width of 300 and is scaled down instead, so 250 gives 250 / 300.
  const Case cases[] = {
      {600, false, false, 600, 1},         {500, false, false, 500, 1}, {450, true, false, 450, 1},
      {380, true, false, 380, 1},          {370, true, true, 370, 1},   {300, true, true, 300, 1},
      {250, true, true, 300, 250.0 / 300}, {0, true, true, 300, 0},
  };
  for (const auto& c : cases) {
    const auto layout = transportBarLayout(c.width);
    EXPECT_EQ(layout.compact, c.compact) << c.width;
    EXPECT_EQ(layout.narrow, c.narrow) << c.width;
    EXPECT_DOUBLE_EQ(layout.rowWidth, c.rowWidth) << c.width;
    EXPECT_DOUBLE_EQ(layout.scale, c.scale) << c.width;
  }
}

}  // namespace
}  // namespace tandrel
