/*
 * Paints the swatch and the colour wheel onto small canvases and reads single pixels back. The
 * swatch is compared with exact blends over its checkerboard, the wheel mostly by which channel
 * dominates, since its colours fade towards the centre. A last table covers the decision to
 * repaint.
 */
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "color/ui/color_swatch_painter.h"
#include "color/ui/color_wheel_painter.h"
#include "paint_canvas.h"

namespace tandrel {
namespace {

using Canvas = testing::PaintCanvas;
using testing::Pixel;

// One level of slack absorbs rounding in the blend.
void expectNear(Pixel actual, Pixel expected, const char* where, int tolerance = 1) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

TEST(ColorSwatchPainterTest, TranslucentColoursShowTheCheckerboard) {
  Canvas translucent(20, 10);
  // The colour is ARGB, so 0x80 is the alpha.
  ColorSwatchPainter{0x80FF0000}.paint(translucent.cr(), 20, 10);
  const double a = 0x80 / 255.0;
  // Red over one checkerboard grey: over(154) gives (205, 77, 77) and over(90) gives (173, 45,
  // 45). The probes below use squares of 5 px, light where column plus row is even.
  auto over = [a](int grey) {
    return Pixel{static_cast<int>(std::lround(255 * a + grey * (1 - a))),
                 static_cast<int>(std::lround(grey * (1 - a))),
                 static_cast<int>(std::lround(grey * (1 - a)))};
  };
  expectNear(translucent.at(2, 2), over(154), "square (0, 0)");
  expectNear(translucent.at(7, 2), over(90), "square (1, 0)");
  expectNear(translucent.at(7, 7), over(154), "square (1, 1)");
  expectNear(translucent.at(17, 7), over(154), "square (3, 1)");

  Canvas opaque(20, 10);
  ColorSwatchPainter{0xFF3DA5F4}.paint(opaque.cr(), 20, 10);
  // The same kinds of square as above, now all one colour: nothing shows through at full alpha.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {7, 2}, {19, 9}}) {
    expectNear(opaque.at(x, y), {0x3D, 0xA5, 0xF4}, "opaque");
  }
}

TEST(ColorWheelPainterTest, HuesRunClockwiseFromTheRightAndTheDotMarksThePosition) {
  Canvas canvas(84, 84);
  // The wheel's radius is 42 px, so an offset of 0.5 is 21 px; y points up while pixel rows count
  // down.
  ColorWheelPainter{0.5, 0.5}.paint(canvas.cr(), 84, 84);
  // Near the rim the grey fade is almost gone: right hue 240 (blue), bottom
  // 330 (pink), left 60 (yellow), top 150 (green).
  const Pixel right = canvas.at(82, 42);
  EXPECT_GT(right.b, right.r + 40);
  EXPECT_GT(right.b, right.g + 40);
  const Pixel left = canvas.at(1, 42);
  EXPECT_GT(left.r, left.b + 40);
  EXPECT_GT(left.g, left.b + 40);
  const Pixel top = canvas.at(42, 1);
  EXPECT_GT(top.g, top.r + 40);
  const Pixel bottom = canvas.at(42, 82);
  EXPECT_GT(bottom.r, bottom.g + 40);
  // The centre is the grey of the fade (the pixel lies half a pixel off it).
  expectNear(canvas.at(42, 42), {0x42, 0x42, 0x42}, "centre", 4);
  // The dot sits at (0.5, 0.5): right of and above the centre.
  expectNear(canvas.at(42 + 21, 42 - 21), {255, 255, 255}, "dot");
}

TEST(ColorWheelPainterTest, RepaintsWhenAnOffsetDiffersOrIsNotANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ColorWheelPainter next;
    ColorWheelPainter previous;
    bool repaint;
  };
  // NaN differs from everything, itself included, so it asks for a repaint even when both painters
  // hold it. Zero and negative zero compare equal and do not.
  const std::vector<Case> cases{
      {{0.2, 0.3}, {0.2, 0.3}, false},   {{0.2, 0.3}, {0.25, 0.3}, true},
      {{0.2, 0.3}, {0.2, -0.3}, true},   {{nan, 0.3}, {nan, 0.3}, true},
      {{0.2, nan}, {0.2, 0.3}, true},    {{0.2, 0.3}, {0.2, nan}, true},
      {{0.0, -0.0}, {-0.0, 0.0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.next.shouldRepaint(c.previous), c.repaint)
        << c.next.x << "," << c.next.y << " after " << c.previous.x << "," << c.previous.y;
  }
}

}  // namespace
}  // namespace tandrel
