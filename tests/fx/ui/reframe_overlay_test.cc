// The reframe overlay's geometry and its two darkening painters, read back
// pixel by pixel from an image surface.
#include "fx/reframe_overlay.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fx/ui/reframe_dim_painter.h"

namespace tandrel {
namespace {

// A 100 x 60 white surface with a painter's output on it.
class DimSurface {
 public:
  // surface_ is declared before cr_ and so is created first, as the context needs it. The white
  // ground makes darkening readable from a single channel.
  DimSurface()
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 100, 60)),
        cr_(Cairo::Context::create(surface_)) {
    cr_->set_source_rgb(1, 1, 1);
    cr_->paint();
  }
  const Cairo::RefPtr<Cairo::Context>& context() { return cr_; }

  // The red channel at a pixel, 0..255.
  int redAt(int x, int y) {
    // Cairo may hold back drawing, so the surface is flushed before its memory is read.
    surface_->flush();
    // Rows are stride bytes apart, which can be more than width times 4.
    const unsigned char* row = surface_->get_data() + y * surface_->get_stride();
    // ARGB32 is one 32-bit number in the machine's byte order with alpha in the top byte, so red
    // is bits 16 to 23 on any machine.
    const auto pixel = *reinterpret_cast<const uint32_t*>(row + x * 4);
    return static_cast<int>((pixel >> 16) & 0xFF);
  }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  Cairo::RefPtr<Cairo::Context> cr_;
};

// White under 55 % black.
constexpr int kDimmed = 115;
constexpr int kClear = 255;

TEST(ReframeDimPainterTest, DarkensOutsideTheWindow) {
  // Covers x 10 to 90 and y 10 to 50. Points outside it, such as (5, 5) and (95, 30), must stay
  // white: the painter darkens the picture, not the surface around it.
  const OverlayRect picture{10, 10, 80, 40};
  struct Case {
    std::string name;
    OverlayRect inner;
    std::vector<std::pair<std::pair<int, int>, int>> pixels;  // (x, y) -> red
  };
  for (const Case& c : std::vector<Case>{
           {"window inside",
            {40, 10, 20, 40},
            {{{45, 30}, kClear}, {{20, 30}, kDimmed}, {{80, 30}, kDimmed}, {{5, 5}, kClear}}},
           {"window covers the picture", picture, {{{20, 30}, kClear}, {{85, 45}, kClear}}},
           {"window outside the picture",
            {200, 200, 20, 20},
            {{{20, 30}, kDimmed}, {{50, 12}, kDimmed}, {{95, 30}, kClear}}}}) {
    // A new surface for each case, as a second coat of black would darken the first further.
    DimSurface surface;
    ReframeDimPainter{picture, c.inner}.paint(surface.context());
    for (const auto& [at, red] : c.pixels) {
      // White under 55 % black is 255 × 0.45 = 114.75; the tolerance of 1 allows for rounding.
      EXPECT_NEAR(surface.redAt(at.first, at.second), red, 1)
          << c.name << " at " << at.first << "," << at.second;
    }
  }
}

TEST(SplitDimPainterTest, ClearsTheUnionOfThePanelsOnce) {
  DimSurface surface;
  // Two panels overlapping in 40..50 x 20..30.
  SplitDimPainter{{0, 0, 100, 60}, {{20, 10, 30, 20}, {40, 20, 30, 20}}}.paint(surface.context());
  // The panels cover 20..50 x 10..30 and 40..70 x 20..40. (45, 25) lies in both and must be clear,
  // which a plain even-odd fill would get wrong. (65, 15) and (25, 35) lie in the panels' common
  // bounding box but in neither panel, so they are dimmed.
  for (const auto& [at, red] :
       std::vector<std::pair<std::pair<int, int>, int>>{{{25, 15}, kClear},
                                                        {{45, 25}, kClear},
                                                        {{65, 35}, kClear},
                                                        {{10, 5}, kDimmed},
                                                        {{65, 15}, kDimmed},
                                                        {{25, 35}, kDimmed},
                                                        {{90, 55}, kDimmed}}) {
    EXPECT_NEAR(surface.redAt(at.first, at.second), red, 1) << at.first << "," << at.second;
  }
}

TEST(ReframeOverlayTest, GeometryFollowsTheRender) {
  // A 1920x1080 source in a 400x400 box: 400x225 centred.
  const OverlayRect box{0, 0, 400, 400};
  // The width limits the scale: 400 / 1920 × 1080 = 225, and (400 - 225) / 2 = 87.5 is left above
  // and below.
  EXPECT_EQ(fitPicture(box, 1920, 1080), (OverlayRect{0, 87.5, 400, 225}));
  // A source without a usable size has no picture, and the crop geometry below then has no value
  // either.
  EXPECT_EQ(fitPicture(box, 0, 0), std::nullopt);
  EXPECT_EQ(fitPicture(box, 1920, 0.5), std::nullopt);
  EXPECT_FALSE(
      cropOverlayGeometry(box, 0, 0, ReelAspect::portrait9x16, ReframeMode::manual, 0.5, 0.5));

  // 9:16 of a 16:9 picture: the window is 225 × 9/16 wide; left-most at x 0.
  const auto left =
      cropOverlayGeometry(box, 1920, 1080, ReelAspect::portrait9x16, ReframeMode::manual, 0, 0.5);
  ASSERT_TRUE(left && left->window);
  // Position 0 puts the window at the picture's left edge, here 0. Its width is 225 × 9 / 16 =
  // 126.5625.
  EXPECT_NEAR(left->window->x, 0, 1e-9);
  EXPECT_NEAR(left->window->width, 225 * 9.0 / 16.0, 1e-9);
  EXPECT_NEAR(left->window->height, 225, 1e-9);
  // Center mode ignores the position; the fit modes show no window.
  const auto centred =
      cropOverlayGeometry(box, 1920, 1080, ReelAspect::portrait9x16, ReframeMode::center, 0, 0);
  // Asked for position 0 but in center mode, so the window's middle is at 200, half of the 400
  // wide picture.
  EXPECT_NEAR(centred->window->x + centred->window->width / 2, 200, 1e-9);
  // The geometry itself exists, as the picture is still placed; just its window is empty.
  EXPECT_FALSE(
      cropOverlayGeometry(box, 1920, 1080, ReelAspect::square1x1, ReframeMode::fitBlur, 0.5, 0.5)
          ->window);

  // Split panels: the render's source regions mapped into the picture.
  SplitScreenLayout layout;
  // The time asked for below, 2000, lies inside this range, so there are panels to show.
  layout.ranges = {{1000, 3000}};
  layout.top.keyframes = {{0, 0.2}};
  layout.bottom.keyframes = {{0, 0.8}};
  const auto split = splitOverlayGeometry(box, 1920, 1080, ReelAspect::portrait9x16, layout, 2000);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->panels.size(), 2U);
  // The expected panel is built from the source windows and the mapping function, which ties the
  // overlay to the same regions as splitPanelWindowsAt().
  const auto windows = splitPanelWindowsAt(layout, 2000, 1920, 1080, ReelAspect::portrait9x16);
  EXPECT_EQ(split->panels[0], mapIntoPicture(split->picture, windows[0]));
  EXPECT_LT(split->panels[0].x, split->panels[1].x);
}

TEST(ReframeOverlayTest, ShownPositionAndDragging) {
  ReelSegment plain{.id = "s", .startMs = 0, .endMs = 5000, .cropX = 0.2, .cropY = 0.7};
  ReelSegment manual = plain;
  // Differs from plain in this flag alone, so differing results in the table come from the flag.
  manual.manualCrop = true;
  // At 500 the path is a quarter of the way from 0.25 to 0.75: 0.25 + 0.5 × 500 / 2000 = 0.375.
  const SharedList<CropKeyframe> path{{0, 0.25}, {2000, 0.75}};
  SplitScreenLayout split;
  // Contains the 3500 used below. In the multi-face mode the split wins over the path there, and a
  // hand-set crop wins over the split.
  split.ranges = {{3000, 4000}};
  using Kind = ShownCrop::Kind;
  struct Case {
    std::string name;
    ReframeMode mode;
    const ReelSegment* segment;
    bool withPath;
    int64_t t;
    ShownCrop shown;
  };
  for (const Case& c : std::vector<Case>{
           {"fit", ReframeMode::fitBlack, &plain, true, 0, {}},
           {"center", ReframeMode::center, &manual, true, 0, {Kind::window, 0.5, 0.5}},
           {"manual mode", ReframeMode::manual, &plain, true, 0, {Kind::window, 0.2, 0.7}},
           {"face path", ReframeMode::autoFace, &plain, true, 500, {Kind::window, 0.375, 0.5}},
           {"face, no path yet",
            ReframeMode::autoFace,
            &plain,
            false,
            1000,
            {Kind::window, 0.5, 0.5}},
           {"inside a split", ReframeMode::autoFaceMulti, &plain, true, 3500, {Kind::split}},
           {"hand-set in a face reel",
            ReframeMode::autoFaceMulti,
            &manual,
            true,
            3500,
            {Kind::window, 0.2, 0.7}}}) {
    // A null path stands for faces not analysed yet; the window is then shown in the middle, at
    // 0.5 and 0.5.
    EXPECT_EQ(shownCropPosition(c.mode, *c.segment, c.withPath ? &path : nullptr, &split, c.t),
              c.shown)
        << c.name;
  }

  const ReelSegment dragged = segmentWithDraggedCrop(plain, 0.1, 0.4, ReframeMode::autoFace);
  EXPECT_EQ(dragged.cropX, 0.1);
  EXPECT_EQ(dragged.cropY, 0.4);
  // Dragging in a face mode has to set the flag, or the face path would go on deciding the
  // position.
  EXPECT_TRUE(dragged.manualCrop);
  // In manual mode the segment's own position is used anyway, so a drag leaves the flag as it was:
  // false for plain, true for manual.
  EXPECT_FALSE(segmentWithDraggedCrop(plain, 0.1, 0.4, ReframeMode::manual).manualCrop);
  EXPECT_TRUE(segmentWithDraggedCrop(manual, 0.1, 0.4, ReframeMode::manual).manualCrop);

  for (const auto& [mode, draggable] :
       std::vector<std::pair<ReframeMode, bool>>{{ReframeMode::center, false},
                                                 {ReframeMode::manual, true},
                                                 {ReframeMode::fitBlur, false},
                                                 {ReframeMode::fitBlack, false},
                                                 {ReframeMode::autoFace, true},
                                                 {ReframeMode::autoFaceMulti, true}}) {
    EXPECT_EQ(cropWindowDraggable(mode, true), draggable) << nameOf(mode);
    // With false as the second argument no mode is draggable, whatever it allows otherwise.
    EXPECT_FALSE(cropWindowDraggable(mode, false));
  }
}

}  // namespace
}  // namespace tandrel
