/*
 * Paints analysed frames with ScopePainter on a PaintCanvas and checks the pixels that come back.
 * Frames go through scopeOf with an identity transform, so the cell a pixel lands in follows
 * directly from its bytes. Some tests probe hand-worked positions, while the image test compares
 * the whole canvas with paintCells, a slow reference drawing of the same data. The repaint test
 * needs no canvas and only compares painters with each other.
 */
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "color/scope_data.h"
#include "color/ui/scope_painter.h"
#include "paint_canvas.h"

namespace tandrel {
namespace scope_painter_test {

using Canvas = testing::PaintCanvas;
using testing::Pixel;

// Every call allocates a new ScopeData, so two calls with the same bytes give equal contents
// behind different pointers.
std::shared_ptr<const ScopeData> scopeOf(std::vector<uint8_t> bytes, int width) {
  return std::make_shared<const ScopeData>(
      ScopeData::analyze(bytes, width, [](const Rgb& c) { return c; }));
}

std::vector<uint8_t> solid(int pixels, uint8_t v) {
  return std::vector<uint8_t>(static_cast<std::size_t>(pixels) * 3, v);
}

// The scopes as the plain description draws them: one rectangle per
// counted cell.
void paintCells(Canvas& canvas, const ScopeData& data, int kind) {
  const auto& cr = canvas.cr();
  const double w = canvas.width();
  const double h = canvas.height();
  const auto levels = [&](const std::vector<int32_t>& cells, double x0, double width, int r, int g,
                          int b) {
    // The floor of 1 keeps the division below defined when no cell was counted. The grid itself
    // must not be empty, since the result of max_element is dereferenced.
    const int top = std::max(1, *std::max_element(cells.begin(), cells.end()));
    for (int row = 0; row < 100; ++row) {
      for (int column = 0; column < data.width; ++column) {
        const int c = cells[static_cast<std::size_t>(row) * data.width + column];
        if (c <= 0) continue;
        // Opacity is the share of the fullest cell plus 0.15, capped at 1. With a top of 20, a
        // count of 1 gives 0.2 and a count of 17 is already opaque.
        cr->set_source_rgba(r / 255.0, g / 255.0, b / 255.0,
                            std::min(static_cast<double>(c) / top + 0.15, 1.0));
        // Row 0 lies on the bottom edge because y grows downwards: at a height of 200 it covers y
        // 198 to 200, and row 99 covers 0 to 2.
        cr->rectangle(x0 + column * width / data.width, h - (row + 1) * h / 100, width / data.width,
                      h / 100);
        cr->fill();
      }
    }
  };
  if (kind == scope_kind::waveform) {
    levels(data.waveform, 0, w, 120, 255, 120);
  } else if (kind == scope_kind::parade) {
    levels(data.parade[0], 0, w / 3, 255, 90, 90);
    levels(data.parade[1], w / 3, w / 3, 90, 255, 90);
    levels(data.parade[2], 2 * w / 3, w / 3, 110, 150, 255);
  } else {
    // The scope is a centred square with the shorter side as its size. On 288 × 192 that is 192,
    // starting at x = 48, with cells of 2 × 2 pixels.
    const double s = std::min(w, h);
    const double left = (w - s) / 2;
    const double top = (h - s) / 2;
    cr->set_source_rgba(1, 1, 1, 61 / 255.0);
    cr->set_line_width(1);
    cr->arc(left + s / 2, top + s / 2, s / 2, 0, 2 * M_PI);
    cr->stroke();
    const int most =
        std::max(1, *std::max_element(data.vectorscope.begin(), data.vectorscope.end()));
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 96; ++x) {
        const int c = data.vectorscope[y * 96 + x];
        if (c <= 0) continue;
        // The square root lifts sparse cells: 1 count against a maximum of 100 gives 0.1 + 0.2 =
        // 0.3.
        cr->set_source_rgba(1, 1, 1, std::min(std::sqrt(static_cast<double>(c) / most) + 0.2, 1.0));
        cr->rectangle(left + x * s / 96, top + y * s / 96, s / 96, s / 96);
        cr->fill();
      }
    }
  }
}

TEST(ScopePainter, HistogramOfBlackReachesFullHeightAtBinZeroOnly) {
  // Ten pixels per bin: the spike at bin 0 is wide enough to see near the top.
  Canvas canvas(2550, 100);
  ScopePainter{scopeOf(solid(500, 0), 25), scope_kind::histogram}.paint(canvas.cr(), 2550, 100);
  EXPECT_GT(canvas.at(0, 10).sum(), 0);
  // Where the three channels overlap they add up to a light colour.
  const Pixel foot = canvas.at(2, 95);
  EXPECT_GT(foot.r, 180);
  EXPECT_GT(foot.g, 180);
  EXPECT_GT(foot.b, 180);
  // Empty bins must leave even the bottom row black, so both the top and the foot are probed.
  for (int x : {30, 1280, 2500}) {
    EXPECT_EQ(canvas.at(x, 10).sum(), 0) << x;
    EXPECT_EQ(canvas.at(x, 99).sum(), 0) << x;
  }
}

TEST(ScopePainter, WaveformColumnsAndRowsFollowTheData) {
  // 240 columns, the even ones black (row 0) and the odd ones white (row 99).
  std::vector<uint8_t> bytes;
  for (int x = 0; x < 240; ++x) {
    const uint8_t v = x % 2 == 0 ? 0 : 255;
    bytes.insert(bytes.end(), {v, v, v});
  }
  const auto data = scopeOf(bytes, 240);
  // 480 gives exactly two pixels per column, while 500 and 1000 put column borders inside pixels.
  for (int width : {480, 500, 1000}) {
    Canvas canvas(width, 200);
    ScopePainter{data, scope_kind::waveform}.paint(canvas.cr(), width, 200);
    for (int column : {0, 1, 120, 239}) {
      // The middle of a column keeps the probe off blended borders: column 1 at width 500 spans
      // 2.08 to 4.17, and 1.5 × 500 / 240 = 3.125 picks pixel 3.
      const int x = static_cast<int>((column + 0.5) * width / 240);
      const bool black = column % 2 == 0;
      // Each occupied cell holds one count, which is also the maximum, so it is painted opaque.
      EXPECT_EQ(canvas.at(x, 199).g, black ? 255 : 0)
          << width << " " << column;  // row 0 at the bottom
      EXPECT_EQ(canvas.at(x, 0).g, black ? 0 : 255) << width << " " << column;
      EXPECT_EQ(canvas.at(x, 100).sum(), 0) << width << " " << column;
    }
  }
}

TEST(ScopePainter, VectorscopeIsASquareCentredOnAWideCanvas) {
  Canvas canvas(400, 200);
  ScopePainter{scopeOf(solid(100, 128), 10), scope_kind::vectorscope}.paint(canvas.cr(), 400, 200);
  // Grey in cell (48, 48): 100 + 48 × 200 / 96 = 200.
  EXPECT_EQ(canvas.at(201, 101).sum(), 3 * 255);
  // The square is 200 wide and starts at x = 100, so the circle touches pixels 100 and 299 at
  // mid-height.
  EXPECT_GT(canvas.at(100, 100).sum(), 0);  // the circle's left edge
  EXPECT_GT(canvas.at(299, 100).sum(), 0);  // and its right edge
  EXPECT_EQ(canvas.at(50, 100).sum(), 0);
  EXPECT_EQ(canvas.at(350, 100).sum(), 0);
  // A kind without a name draws the vectorscope too.
  Canvas other(400, 200);
  ScopePainter{scopeOf(solid(100, 128), 10), 7}.paint(other.cr(), 400, 200);
  EXPECT_EQ(other.at(201, 101).sum(), 3 * 255);
}

TEST(ScopePainter, ImageDrawingMatchesOneRectanglePerCell) {
  // The fixed seed makes the noise frame the same on every run.
  std::mt19937 random(11);
  std::vector<uint8_t> bytes(std::size_t{240} * 136 * 3);
  for (auto& b : bytes) b = static_cast<uint8_t>(random() & 0xFF);
  const auto data = scopeOf(bytes, 240);
  struct Case {
    int kind;
    int width;
    int height;
  };
  // In these sizes each cell covers whole pixels: 2 × 2 for the waveform, 1 × 3 for the parade and
  // 2 × 2 for the vectorscope. Fractional cells would blend at their borders and the two ways of
  // drawing could differ there.
  for (const Case& c : {Case{scope_kind::waveform, 480, 200}, Case{scope_kind::parade, 720, 300},
                        Case{scope_kind::vectorscope, 288, 192}}) {
    Canvas image(c.width, c.height);
    ScopePainter{data, c.kind}.paint(image.cr(), c.width, c.height);
    Canvas cells(c.width, c.height);
    paintCells(cells, *data, c.kind);
    int worst = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Pixel a = image.at(x, y);
        const Pixel b = cells.at(x, y);
        worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      }
    }
    // One step of 255 is allowed for rounding to 8 bits.
    EXPECT_LE(worst, 1) << "kind " << c.kind;
  }
}

TEST(ScopePainter, RepaintsForAnotherDataObjectOrKind) {
  const auto data = scopeOf(solid(4, 9), 2);
  const auto equal = scopeOf(solid(4, 9), 2);
  const ScopePainter painter{data, scope_kind::waveform};
  EXPECT_FALSE(painter.shouldRepaint(ScopePainter{data, scope_kind::waveform}));
  // Equal contents are not enough to skip a repaint; the painter must hold the same data object.
  EXPECT_TRUE(painter.shouldRepaint(ScopePainter{equal, scope_kind::waveform}));
  EXPECT_TRUE(painter.shouldRepaint(ScopePainter{data, scope_kind::parade}));
}

}  // namespace scope_painter_test
}  // namespace tandrel
