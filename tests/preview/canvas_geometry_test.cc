/*
 * Checks where items lie on the canvas: the frames computed for images, clips, texts, captions and
 * segments, and the hit test and rotation handle that build on such frames. Most tests fill a
 * composition, open it in a CanvasReel and ask for its geometry, a view of the controller at one
 * preview time with the 360 x 640 canvas and the known assets. Sizes follow from fractions of that
 * canvas, so the expected values can be worked out by hand. Positions are canvas coordinates,
 * except that the rotation handle also takes the layer around the canvas.
 */
#include "preview/canvas_geometry.h"

#include <gtest/gtest.h>

#include "canvas_fixtures.h"
#include "timeline/caption_line_layout.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::CanvasReel;
using testing::captionAt;
using testing::imageAt;
using testing::seg;
using testing::textAt;
using testing::trackedComposition;
using testing::videoAt;

constexpr double kGeomW = CanvasReel::kWidth;
constexpr double kGeomH = CanvasReel::kHeight;

TEST(CanvasItemFrame, MapsPointsThroughItsRotation) {
  const CanvasItemFrame frame{{100, 50}, {40, 20}, 90};
  // Turned by 90 degrees with y pointing down, the local point (20, 0) becomes (0, 20), and adding
  // the centre (100, 50) gives (100, 70).
  const CanvasPoint p = frame.toCanvas({20, 0});
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 70, 1e-9);
  const CanvasPoint back = frame.toLocal(p);
  EXPECT_NEAR(back.x, 20, 1e-9);
  EXPECT_NEAR(back.y, 0, 1e-9);
  const CanvasRect bounds = frame.bounds();
  // The 40 x 20 frame stands upright after the turn, so the box around it is 20 x 40.
  EXPECT_NEAR(bounds.width, 20, 1e-9);
  EXPECT_NEAR(bounds.height, 40, 1e-9);
  // In the frame's own axes this point is 19 px along the width, within the half of 20. (115, 50)
  // is 15 px along the height, past the half of 10 but within 16 once 6 px of slack are added.
  EXPECT_TRUE(frame.contains({100, 69}));
  EXPECT_FALSE(frame.contains({115, 50}));
  EXPECT_TRUE(frame.contains({115, 50}, 6));
}

TEST(CanvasGeometry, FramesOfTheEdgeCases) {
  ReelComposition composition = trackedComposition();
  ImageOverlay wide = imageAt("img", "v1", 0.5, 0.5, 0.5);
  composition.images = std::vector<ImageOverlay>{wide};
  VideoClip plain = videoAt("plain", "v1", 0.5, 0.5, 0.5);
  VideoClip reframed = videoAt("tall", "v1", 0.5, 0.5, 0.5);
  reframed.reframe = ReframeSettings{.aspect = 0.5625};
  composition.videos = std::vector<VideoClip>{plain, reframed};
  CanvasReel reel(composition);
  reel.addAsset("wide-picture", 4000, 1000);
  const auto g = reel.geometry();

  struct Case {
    const char* name;
    CanvasItemFrame frame;
    CanvasSize size;
  };
  // Each item is 0.5 * 360 = 180 px wide and differs in how its height is found: 180 for the
  // square image, 180 / 1.778 = 101.25 for 16:9, and 180 / 0.5625 = 320 for the reframed clip.
  const std::vector<Case> cases = {
      {"an image with sy 1 is square", imageFrame(g, composition.images[0]), {180, 180}},
      {"a clip without media size is 16:9",
       videoClipFrame(g, composition.videos[0]),
       {180, 180 / (16.0 / 9.0)}},
      {"a reframe aspect of 0.5625 makes 9:16",
       videoClipFrame(g, composition.videos[1]),
       {180, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.frame.size.width, c.size.width, 1e-9);
    EXPECT_NEAR(c.frame.size.height, c.size.height, 1e-9);
    EXPECT_NEAR(c.frame.centre.x, kGeomW / 2, 1e-9);
  }
}

TEST(CanvasGeometry, FitBlurLandscapeSourceIsAsWideAsTheCanvas) {
  ReelComposition composition;
  CanvasReel reel(composition, {seg("s1", 0, 4000, SegmentType::clip, "land")},
                  ReframeMode::fitBlur);
  reel.addAsset("land", 1920, 1080);
  const auto g = reel.geometry();
  const PlacedSegment* placed = placedSegmentAt(*reel.controller, 1000);
  // There may be no segment at the given time, so the pointer is checked before it is
  // dereferenced.
  ASSERT_NE(placed, nullptr);
  const CanvasItemFrame frame = segmentFrame(g, *placed);
  EXPECT_NEAR(frame.size.width, kGeomW, 1e-9);
  // 360 / 1.778 is 202.5 px, so the whole picture shows in the middle with room above and below
  // it.
  EXPECT_NEAR(frame.size.height, kGeomW / (1920.0 / 1080.0), 1e-9);
  EXPECT_NEAR(frame.centre.y, kGeomH / 2, 1e-9);
}

TEST(CanvasGeometry, SegmentZoomFollowsItsRamp) {
  SegmentSettings settings;
  settings.zoomStart = 1;
  settings.zoomEnd = 1.2;
  settings.zoomRampMs = 500;
  // Halfway through the 500 ms ramp the zoom is halfway from 1 to 1.2. From the end of the ramp on
  // it stays at 1.2.
  EXPECT_NEAR(segmentZoomAt(settings, 250, 4000), 1.1, 1e-12);
  EXPECT_NEAR(segmentZoomAt(settings, 500, 4000), 1.2, 1e-12);
  EXPECT_NEAR(segmentZoomAt(settings, 3000, 4000), 1.2, 1e-12);
  // A ramp of 0 spreads the zoom over the whole segment, so 2000 of 4000 ms gives 1.1. With a
  // duration of 0 as well, there is nothing to divide by and the start zoom applies.
  settings.zoomRampMs = 0;
  EXPECT_NEAR(segmentZoomAt(settings, 2000, 4000), 1.1, 1e-12);
  EXPECT_NEAR(segmentZoomAt(settings, 2000, 0), 1, 1e-12);
}

TEST(CanvasGeometry, CaptionFramesAreAtLeast24PixelsSquare) {
  ReelComposition composition;
  composition.captions.enabled = true;
  composition.captions.style.size = 24;  // 8 px on this canvas
  composition.captions.lines = std::vector<CaptionLine>{captionAt("l1", {"i"})};
  CanvasReel reel(composition, {seg("s1", 0, 5000)});
  const auto lines = captionLinesAt(*reel.controller, 100);
  ASSERT_EQ(lines.size(), 1u);
  const CanvasItemFrame frame = captionLineFrame(reel.geometry(100), lines[0]);
  // A single "i" at 8 px is smaller than 24 px both ways, so both sides are raised to exactly the
  // minimum, while the frame stays centred on the caption's y.
  EXPECT_EQ(frame.size.width, 24);
  EXPECT_EQ(frame.size.height, 24);
  EXPECT_NEAR(frame.centre.y, 0.72 * kGeomH, 1e-9);
}

TEST(CanvasGeometry, UpperCaseLetteringIsMeasuredAsDrawn) {
  ReelComposition composition = trackedComposition();
  TextOverlay lower = textAt("a", "quiet words", 0.5, 0.5, 72);
  TextOverlay upper = lower;
  upper.style.upperCase = true;
  composition.texts = std::vector<TextOverlay>{lower, upper};
  CanvasReel reel(composition);
  const auto g = reel.geometry();
  const CanvasItemFrame small = textFrame(g, composition.texts[0]);
  const CanvasItemFrame large = textFrame(g, composition.texts[1]);
  // Text widths depend on the installed fonts, so the test compares the two frames and asks only
  // for a plausible minimum instead of exact sizes.
  EXPECT_GT(small.size.width, 50);
  EXPECT_GT(large.size.width, small.size.width);
  EXPECT_NEAR(large.size.height, small.size.height, 1);
}

TEST(HitTestCanvas, FindsTheTopmostItemWithItsSlack) {
  ReelComposition composition = trackedComposition();
  composition.tracks =
      std::vector<Track>{{.id = "v1", .kind = TrackKind::video},
                         {.id = "v2", .kind = TrackKind::video},
                         {.id = "hidden", .kind = TrackKind::video, .hidden = true},
                         {.id = "locked", .kind = TrackKind::video, .locked = true},
                         {.id = "t1", .kind = TrackKind::text, .locked = true}};
  // In pixels across, "low" covers 90 to 270, "high" 144 to 216, and the two on the hidden and the
  // locked track 36 to 324. They share one centre, so the distance from it decides which of them a
  // point can hit.
  composition.images = std::vector<ImageOverlay>{
      imageAt("low", "v1", 0.5, 0.5, 0.5), imageAt("high", "v1", 0.5, 0.5, 0.2),
      imageAt("on-hidden", "hidden", 0.5, 0.5, 0.8), imageAt("on-locked", "locked", 0.5, 0.5, 0.8)};
  composition.videos = std::vector<VideoClip>{videoAt("clip", "v2", 0.2, 0.2, 0.2)};
  composition.texts = std::vector<TextOverlay>{textAt("txt", "Hello", 0.5, 0.85, 72)};
  CanvasReel reel(composition, {seg("s1", 0, 5000)});
  const auto g = reel.geometry();
  const CanvasItemFrame text = textFrame(g, reel.controller->composition().texts[0]);
  const CanvasItemFrame high = imageFrame(g, reel.controller->composition().images[1]);

  struct Case {
    const char* name;
    CanvasPoint at;
    std::optional<SelectedItem> hit;
  };
  // A text is still hit 3 px outside its frame but not at 5 px, and the lock on "t1" does not keep
  // it from being found. The point 120 px right of the centre lies at x = 300, inside the two
  // widest images only, so reaching the segment proves they were passed over. The canvas takes in
  // x from 0 up to but not including 360, and y likewise up to 640.
  const std::vector<Case> cases = {
      {"the later of overlapping images",
       {kGeomW / 2, kGeomH / 2},
       SelectedItem{SelectionKind::image, "high"}},
      {"the earlier one where only it lies",
       {kGeomW / 2 + 60, kGeomH / 2},
       SelectedItem{SelectionKind::image, "low"}},
      {"an image has no slack",
       {high.bounds().right() + 1, kGeomH / 2},
       SelectedItem{SelectionKind::image, "low"}},
      {"a text on a locked track, 3 px outside",
       {text.centre.x, text.bounds().bottom() + 3},
       SelectedItem{SelectionKind::text, "txt"}},
      {"5 px outside the text is the segment",
       {text.centre.x, text.bounds().bottom() + 5},
       SelectedItem{SelectionKind::segment, "s1"}},
      {"a video on the upper track",
       {0.2 * kGeomW, 0.2 * kGeomH},
       SelectedItem{SelectionKind::video, "clip"}},
      {"hidden and locked tracks are skipped",
       {kGeomW / 2 + 120, kGeomH / 2},
       SelectedItem{SelectionKind::segment, "s1"}},
      {"the left edge belongs to the canvas", {0, 10}, SelectedItem{SelectionKind::segment, "s1"}},
      {"the right edge does not", {kGeomW, 10}, std::nullopt},
      {"nor the bottom edge", {10, kGeomH}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hitTestCanvas(g, c.at), c.hit);
  }
}

TEST(HitTestCanvas, SkipsTheSegmentOfALockedMainTrack) {
  ReelComposition composition;
  // The main track has a lock of its own, apart from the list of tracks, and the hit test must
  // respect it too.
  composition.mainTrack.locked = true;
  CanvasReel reel(composition, {seg("s1", 0, 5000)});
  EXPECT_EQ(hitTestCanvas(reel.geometry(), {kGeomW / 2, kGeomH / 2}), std::nullopt);
}

TEST(RotationHandlePosition, GoesInsideTheFrameNearTheVisibleEdge) {
  const CanvasRect canvasRect{20, 10, kGeomW, kGeomH};
  const CanvasSize layer{kGeomW + 40, kGeomH + 20};
  const CanvasItemFrame middle{{kGeomW / 2, kGeomH / 2}, {100, 60}, 0};
  const CanvasPoint below = rotationHandlePosition(middle, canvasRect, layer);
  // The handle hangs 26 px below the frame's bottom edge: 320 + 30 + 26 = 376.
  EXPECT_NEAR(below.y, kGeomH / 2 + 30 + 26, 1e-9);
  // 26 px below this frame lies past the layer's bottom edge.
  const CanvasItemFrame low{{kGeomW / 2, kGeomH - 10}, {100, 60}, 0};
  const CanvasPoint inside = rotationHandlePosition(low, canvasRect, layer);
  // Below the frame the handle would be at 686, or 696 in the layer, which is only 660 high. It
  // therefore goes 26 px above the bottom edge, to 630 + 30 - 26 = 634.
  EXPECT_NEAR(inside.y, kGeomH - 10 + 30 - 26, 1e-9);
  EXPECT_TRUE(low.contains(inside));
}

}  // namespace
}  // namespace tandrel
