/*
 * Paints the selection overlay onto an in-memory Cairo surface and checks single pixels, then
 * checks when a new view needs a repaint. The painter takes the whole view at construction; paint
 * draws it, and shouldRepaint compares it with the view of an older painter. The canvas rectangle
 * may lie away from the surface's origin, so guides, handle and safe zone are given relative to
 * the canvas while pixels are read in surface coordinates.
 */
#include "preview/ui/transform_handles_painter.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <pangomm.h>

#include <cmath>
#include <cstddef>

#include "support/ui/widgets.h"

namespace tandrel {
namespace {

struct Pixel {
  int r, g, b, a;
};

// Paints onto a transparent 200 x 200 surface.
struct Canvas {
  // Must stay the first member, as members are built in order and Gtk has to be ready before
  // anything is painted.
  testing::GtkReady gtk;  // the Pango wrappers
  Cairo::RefPtr<Cairo::ImageSurface> surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);

  void paint(const CanvasOverlayView& view) {
    auto cr = Cairo::Context::create(surface);
    TransformHandlesPainter(view).paint(cr, {200, 200});
    // Cairo may hold back drawing; without the flush the raw bytes read by at() could be stale.
    surface->flush();
  }
  // Coordinates are cut down to whole pixels, and no bounds are checked, so x and y must lie
  // within 0 to 199. Rows are stepped by the stride, which Cairo chooses and which may exceed
  // width * 4.
  Pixel at(double x, double y) const {
    const unsigned char* data = surface->get_data();
    const unsigned char* p =
        data + std::ptrdiff_t(y) * surface->get_stride() + std::ptrdiff_t(x) * 4;
    return {p[2], p[1], p[0], p[3]};  // premultiplied BGRA in memory
  }
  bool anyPaint() const {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (at(x, y).a != 0) return true;
      }
    }
    return false;
  }
};

TEST(TransformHandlesPainter, CornerDotsSitOnTheRotatedCorners) {
  Canvas canvas;
  // Unturned, the box spans x 60 to 140 and y 90 to 110. Turned by 45 degrees, the corner at (60,
  // 90) moves to about (78.8, 64.6).
  const CanvasItemFrame frame{{100, 100}, {80, 20}, 45};
  canvas.paint({.canvasRect = {0, 0, 200, 200}, .frame = frame});
  for (const CanvasPoint& corner : frame.corners()) {
    const Pixel p = canvas.at(corner.x, corner.y);
    EXPECT_GT(p.r, 200) << corner.x << "," << corner.y;
    EXPECT_EQ(p.a, 255);
  }
  // The corner of the unturned box is empty.
  EXPECT_EQ(canvas.at(60, 90).a, 0);
}

TEST(TransformHandlesPainter, ALabelAtTheTopSitsInsideTheFrame) {
  Canvas canvas;
  // Bounds from y 0: the label cannot go above the frame.
  const CanvasItemFrame frame{{100, 60}, {120, 120}, 0};
  canvas.paint({.canvasRect = {0, 0, 200, 200}, .frame = frame, .readout = "7"});
  // The label's text extent as the painter lays it out.
  auto cr = Cairo::Context::create(canvas.surface);
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font("Sans");
  // An absolute size is in Pango units of device pixels, so the measured text does not depend on
  // the screen's resolution. Font, weight and size must match the painter's, or the expected width
  // below is wrong.
  font.set_absolute_size(12 * PANGO_SCALE);
  font.set_weight(Pango::Weight(600));
  layout->set_font_description(font);
  layout->set_text("7");
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);

  const double centreY = frame.bounds().top + textHeight;
  // Scan the label's middle row: the box is its dark, opaque run (the white
  // text lies inside it).
  const int row = int(centreY);
  int first = -1, last = -1;
  // Only the first and last dark pixels matter; the white glyph pixels between them fail the test
  // for dark but do not shorten the run.
  for (int x = 0; x < 200; ++x) {
    const Pixel p = canvas.at(x, row);
    if (p.a > 150 && p.r < 40) {
      if (first < 0) first = x;
      last = x;
    }
  }
  // Stops here if no dark pixel was found, as first and last would both be -1 and the width would
  // come out as 1.
  ASSERT_GE(first, 0);
  // The box is the text plus 16 pixels in all. The tolerance leaves room for soft edges.
  EXPECT_NEAR(last - first + 1, textWidth + 16, 1.5);
  // The run covers first to last + 1 in edge coordinates, hence the + 1 before halving.
  EXPECT_NEAR((first + last + 1) / 2.0, 100, 1.5);
}

TEST(TransformHandlesPainter, WithoutAFrameOnlyGuidesAndTheSafeZoneShow) {
  Canvas canvas;
  // The handle and the readout are set although there is no frame, to show that both need one.
  // With the canvas at (10, 20), the handle would be at (160, 140) and the safe zone's top edge at
  // y 50.
  canvas.paint({.canvasRect = {10, 20, 180, 160},
                .rotationHandle = CanvasPoint{150, 120},
                .verticalGuides = {50},
                .safeZone = CanvasRect{20, 30, 100, 60},
                .readout = "12 %"});
  const Pixel guide = canvas.at(60, 100);  // x 50 in the canvas
  EXPECT_GT(guide.a, 0);
  // The guide is told from other paint by its colour, with much more blue than red.
  EXPECT_GT(guide.b, 2 * guide.r);
  EXPECT_GT(canvas.at(80, 50).a, 0);    // the safe zone's top edge
  EXPECT_EQ(canvas.at(160, 140).a, 0);  // no rotation handle
  EXPECT_EQ(canvas.at(60, 10).a, 0);    // the guide stays within the canvas

  Canvas bare;
  bare.paint({.canvasRect = {10, 20, 180, 160}, .readout = "12 %"});
  EXPECT_FALSE(bare.anyPaint());
}

TEST(TransformHandlesPainter, RepaintsOnlyForAChangedView) {
  const CanvasOverlayView view{.canvasRect = {0, 0, 10, 10},
                               .frame = CanvasItemFrame{{5, 5}, {2, 2}, 0},
                               .verticalGuides = {3}};
  CanvasOverlayView moved = view;
  moved.frame->rotation = 1;
  CanvasOverlayView guided = view;
  guided.verticalGuides = {4};
  // Two separate painters of equal views need no repaint, so the views are compared by value and
  // not by identity.
  EXPECT_FALSE(TransformHandlesPainter(view).shouldRepaint(TransformHandlesPainter(view)));
  EXPECT_TRUE(TransformHandlesPainter(moved).shouldRepaint(TransformHandlesPainter(view)));
  EXPECT_TRUE(TransformHandlesPainter(guided).shouldRepaint(TransformHandlesPainter(view)));
}

TEST(TransformHandlesPainter, EachInputChangedAloneRepaints) {
  const CanvasOverlayView base{.canvasRect = {0, 0, 100, 200},
                               .frame = CanvasItemFrame{{50, 60}, {20, 10}, 0},
                               .rotationHandle = CanvasPoint{50, 40},
                               .verticalGuides = {12},
                               .horizontalGuides = {30},
                               .safeZone = CanvasRect{5, 5, 90, 190},
                               .readout = "15°"};
  // Each change is a plain function pointer, which works because the lambdas capture nothing. A
  // new field in the view needs a row here, or a painter that forgets to compare it goes
  // unnoticed.
  const struct {
    const char* input;
    void (*change)(CanvasOverlayView&);
  } cases[] = {
      {"frame rectangle", [](CanvasOverlayView& v) { v.canvasRect.width = 101; }},
      {"no selected box", [](CanvasOverlayView& v) { v.frame.reset(); }},
      {"box centre", [](CanvasOverlayView& v) { v.frame->centre.x = 51; }},
      {"box size", [](CanvasOverlayView& v) { v.frame->size.height = 11; }},
      {"box rotation", [](CanvasOverlayView& v) { v.frame->rotation = 0.5; }},
      {"handle point",
       [](CanvasOverlayView& v) {
         v.rotationHandle = CanvasPoint{50, 41};
       }},
      {"no handle", [](CanvasOverlayView& v) { v.rotationHandle.reset(); }},
      // [12] and [1, 2] read alike when joined into one text.
      {"vertical guides split",
       [](CanvasOverlayView& v) {
         v.verticalGuides = {1, 2};
       }},
      {"horizontal guides",
       [](CanvasOverlayView& v) {
         v.horizontalGuides = {30, 31};
       }},
      {"safe zone",
       [](CanvasOverlayView& v) {
         v.safeZone = CanvasRect{5, 5, 90, 191};
       }},
      {"value label", [](CanvasOverlayView& v) { v.readout = "16°"; }},
      {"no value label", [](CanvasOverlayView& v) { v.readout.reset(); }},
  };
  const TransformHandlesPainter old(base);
  // Without this check, a shouldRepaint that returned true every time would pass all the rows
  // below.
  EXPECT_FALSE(TransformHandlesPainter(base).shouldRepaint(old));
  for (const auto& c : cases) {
    // A fresh copy for each row, so changes do not add up and every input is tested alone.
    CanvasOverlayView changed = base;
    c.change(changed);
    EXPECT_TRUE(TransformHandlesPainter(changed).shouldRepaint(old)) << c.input;
  }
}

}  // namespace
}  // namespace tandrel
