/*
 * Paints the timeline ruler and the waveform strip onto in-memory Cairo surfaces and checks the
 * pixels they leave. A small canvas class provides the context to paint with and reads pixels
 * back, and helpers turn rows of pixels into tick columns. Other tests compare two painters to see
 * whether a change of input asks for a repaint. The span tests paint the same content once in full
 * and once for a visible part, and require equal pixels inside the part and none outside it.
 */
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/ui/ruler_painter.h"
#include "editor/ui/waveform_strip_painter.h"

namespace tandrel {
namespace {

// Straight (not premultiplied) 8-bit components.
struct Rgba8 {
  int r, g, b, a;
};

// A transparent ARGB surface whose pixels are read back.
class PainterCanvas {
 public:
  // The context is created from the surface, so surface_ must stay declared before cr_: members
  // are initialised in order of declaration.
  PainterCanvas(int width, int height)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height)),
        cr_(Cairo::Context::create(surface_)) {}
  const Cairo::RefPtr<Cairo::Context>& cr() { return cr_; }
  int width() const { return surface_->get_width(); }
  int height() const { return surface_->get_height(); }
  // Pending drawing has to be flushed before the pixel memory is read. Rows are stride bytes
  // apart, which can be more than four times the width. ARGB32 pixels are native-endian 32-bit
  // words, so the shifts used on this value do not depend on the byte order.
  uint32_t raw(int x, int y) {
    surface_->flush();
    const auto* row =
        surface_->get_data() + static_cast<std::ptrdiff_t>(y) * surface_->get_stride();
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  Rgba8 at(int x, int y) {
    const uint32_t v = raw(x, y);
    const int a = int(v >> 24);
    // Cairo stores colours multiplied by alpha, and this divides it out again: a full component at
    // 40 % is stored as 102 with alpha 102 and comes back as 102 * 255 / 102 = 255. Alpha 0 gives
    // 0 instead of a division by zero.
    auto straight = [a](uint32_t c) { return a == 0 ? 0 : int(std::lround(c * 255.0 / a)); };
    return {straight((v >> 16) & 0xFF), straight((v >> 8) & 0xFF), straight(v & 0xFF), a};
  }
  int alpha(int x, int y) { return int(raw(x, y) >> 24); }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  Cairo::RefPtr<Cairo::Context> cr_;
};

// White, pure green and pure blue can be told apart by their components, so a pixel shows which of
// the three inputs painted it.
constexpr Rgba kTestLine = rgbHex(0xFFFFFF);
constexpr Rgba kTestLabel = rgbHex(0x00FF00);
constexpr Rgba kTestPrimary = rgbHex(0x0000FF);

RulerPainter::Inputs rulerInputs(double pixelsPerSecond) {
  RulerPainter::Inputs in;
  in.pixelsPerSecond = pixelsPerSecond;
  in.laneHeights = {30, 40};
  in.colors = {.line = kTestLine, .label = kTestLabel, .primary = kTestPrimary};
  return in;
}

// The limits leave some room for blended edges, yet refuse the white lines, whose red and blue are
// high too.
bool isLabelColour(const Rgba8& p) { return p.a > 200 && p.g > 200 && p.r < 60 && p.b < 60; }

// The columns where row y shows the label colour.
std::vector<int> labelColumns(PainterCanvas& canvas, int y) {
  std::vector<int> columns;
  for (int x = 0; x < canvas.width(); ++x) {
    if (isLabelColour(canvas.at(x, y))) columns.push_back(x);
  }
  return columns;
}

TEST(RulerPainter, TicksAndLabelsFollowTheScale) {
  struct Case {
    double pixelsPerSecond;
    std::vector<int> ticks;
  };
  // The expected columns are the tick positions cut down to whole pixels. At 120 px/s there is a
  // tick each second; just below, at 119.9, the step is 2 s, so ticks fall at 239.8 and 479.6 and
  // show in columns 239 and 479. Likewise 40 still has the 2 s step, while 39.9 goes to 5 s with
  // 199.5, 399 and 598.5.
  const Case cases[] = {
      {120, {0, 120, 240, 360, 480}},
      {119.9, {0, 239, 479}},  // every 2 s
      {40, {0, 80, 160, 240, 320, 400, 480, 560}},
      {39.9, {0, 199, 399, 598}},  // every 5 s
  };
  for (const auto& c : cases) {
    PainterCanvas canvas(600, 100);
    RulerPainter(rulerInputs(c.pixelsPerSecond)).paint(canvas.cr(), 600, 100);
    // Row 3 crosses the ticks but lies above the label text, so the columns found are ticks and
    // not glyphs.
    EXPECT_EQ(labelColumns(canvas, 3), c.ticks) << c.pixelsPerSecond;
    // Each tick carries its label to its right, below the tick.
    for (int x : c.ticks) {
      if (x > 560) continue;  // its label runs off the canvas
      bool label = false;
      // Looks for any well covered pixel in a box beside the tick, because the exact shape of the
      // digits depends on the font.
      for (int lx = x + 2; lx < x + 30; ++lx) {
        for (int ly = 7; ly < 20; ++ly) label = label || canvas.at(lx, ly).a > 100;
      }
      EXPECT_TRUE(label) << c.pixelsPerSecond << " at " << x;
    }
  }
}

TEST(RulerPainter, MarksRangeMarkersAndLanes) {
  // At 100 px/s one pixel is 10 ms, so the marker at 3000 falls on x 300.
  auto in = rulerInputs(100);
  in.markIn = 1000;  // x 100
  in.markers = std::make_shared<const std::vector<int64_t>>(std::vector<int64_t>{3000});
  {
    // The in mark alone: its bracket, and no range.
    PainterCanvas canvas(600, 100);
    RulerPainter(in).paint(canvas.cr(), 600, 100);
    // Two points on the upright at x 99 and 100, then the ends of its two arms at x 103, in the
    // top row and in row 21, the last one above the first lane separator.
    const std::pair<int, int> bracket[] = {{100, 10}, {99, 10}, {103, 0}, {103, 21}};
    for (auto [x, y] : bracket) {
      const Rgba8 p = canvas.at(x, y);
      EXPECT_EQ(p.b, 255) << x << "," << y;
      EXPECT_EQ(p.a, 255) << x << "," << y;
    }
    // Setting markIn alone must not tint anything; the tint comes with markedRange, which is set
    // in the second block.
    EXPECT_EQ(canvas.alpha(150, 10), 0);
    EXPECT_EQ(canvas.alpha(150, 40), 0);
    EXPECT_EQ(canvas.alpha(96, 10), 0);  // the bracket opens to the right

    // The marker: a solid triangle on the ruler, a faint line below it.
    const Rgba8 triangle = canvas.at(300, 14);
    EXPECT_EQ((std::vector<int>{triangle.r, triangle.g, triangle.b, triangle.a}),
              (std::vector<int>{0xFF, 0xC1, 0x07, 255}));
    const Rgba8 line = canvas.at(300, 70);
    // 40 % of 255 is 102. The colour gets a tolerance as well, since undoing the alpha at this
    // strength brings rounding errors.
    EXPECT_NEAR(line.a, 102, 2);
    EXPECT_NEAR(line.g, 0xC1, 2);
    EXPECT_EQ(canvas.alpha(306, 14), 0);

    // Lane separators at 22, 22 + 30 and 22 + 30 + 40, in the line colour at 40 %.
    for (int y = 20; y < 100; ++y) {
      // Column 50 is clear of the ticks, which are 200 px apart at this scale, and of the bracket
      // and the marker, so the separators are the only thing expected there.
      const bool separator = y == 22 || y == 52 || y == 92;
      EXPECT_NEAR(canvas.alpha(50, y), separator ? 102 : 0, 1) << y;
    }
  }
  {
    in.markOut = 2500;
    // The range is an input of its own and has to be set along with the two marks. It runs from x
    // 100 to x 250, so column 150 is inside it and column 260 is beyond it.
    in.markedRange = std::pair<int64_t, int64_t>{1000, 2500};
    PainterCanvas canvas(600, 100);
    RulerPainter(in).paint(canvas.cr(), 600, 100);
    const Rgba8 ruler = canvas.at(150, 10);
    EXPECT_EQ(ruler.b, 255);
    EXPECT_NEAR(ruler.a, 89, 1);               // 35 %
    EXPECT_NEAR(canvas.at(150, 40).a, 15, 1);  // 6 %
    EXPECT_EQ(canvas.alpha(260, 40), 0);
    // The out bracket opens to the left.
    EXPECT_EQ(canvas.at(247, 0).a, 255);
    EXPECT_EQ(canvas.alpha(253, 0), 0);
  }
}

TEST(RulerPainter, RepaintsForWhatItDrawsFromAlone) {
  const RulerPainter::Inputs base = [] {
    auto in = rulerInputs(100);
    in.markers = std::make_shared<const std::vector<int64_t>>(std::vector<int64_t>{1000});
    return in;
  }();
  // Each case edits a copy of base and says whether that calls for a repaint. The case that copies
  // the markers into a new vector has equal contents and still expects true: the shared pointer is
  // compared, so a caller that wants to avoid repaints must pass the same vector again.
  const std::vector<std::pair<std::function<void(RulerPainter::Inputs&)>, bool>> cases = {
      {[](auto&) {}, false},
      {[](auto& in) {
         in.laneHeights = {50, 10};
       },
       false},
      {[](auto& in) { in.colors.label = kTestPrimary; }, false},
      {[](auto& in) { in.laneHeights.push_back(10); }, true},
      {[](auto& in) { in.pixelsPerSecond = 101; }, true},
      {[](auto& in) { in.markers = std::make_shared<const std::vector<int64_t>>(*in.markers); },
       true},
      {[](auto& in) {
         in.markedRange = std::pair<int64_t, int64_t>{0, 10};
       },
       true},
      {[](auto& in) { in.markIn = 5; }, true},
      {[](auto& in) { in.markOut = 5; }, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    auto changed = base;
    cases[i].first(changed);
    EXPECT_EQ(RulerPainter(changed).shouldRepaint(RulerPainter(base)), cases[i].second) << i;
  }
}

// With the default count the waveform lasts 500 / 50 = 10 s, far longer than the 400 ms that the
// 40 px strip below shows.
std::shared_ptr<const WaveformData> flatWaveform(uint8_t peak, int count = 500) {
  return std::make_shared<const WaveformData>(
      WaveformData{.peaksPerSecond = 50, .peaks = std::vector<uint8_t>(count, peak)});
}

TEST(WaveformStripPainter, BarsStandOnTheBottomOrInTheMiddle) {
  const Rgba red = rgbHex(0xFF0000);
  struct Case {
    uint8_t peak;
    bool centred;
    std::vector<int> fullRows;  // rows fully covered in column 0
  };
  // The height of 41 is odd, so there is an exact middle row, 20, and the bottom row is 40.
  const Case cases[] = {
      {0, false, {40}},  // silence: one pixel on the bottom edge
      {0, true, {20}},   // or in the middle
      {255, false,
       [] {  // full peaks fill the height
         std::vector<int> all(41);
         for (int i = 0; i < 41; ++i) all[i] = i;
         return all;
       }()},
  };
  for (const auto& c : cases) {
    PainterCanvas canvas(40, 41);
    WaveformStripPainter({.waveform = flatWaveform(c.peak), .msPerPixel = 10}, red, c.centred)
        .paint(canvas.cr(), 40, 41);
    std::vector<int> rows;
    for (int y = 0; y < 41; ++y) {
      if (canvas.alpha(0, y) == 255) rows.push_back(y);
    }
    EXPECT_EQ(rows, c.fullRows) << int(c.peak) << c.centred;
    // 1.5-px bars every 2 px: a full column, a half one, an empty one.
    const int y = c.fullRows.back();
    for (int x = 0; x < 40; x += 2) {
      EXPECT_EQ(canvas.at(x, y).r, 255) << x;
      EXPECT_EQ(canvas.alpha(x, y), 255) << x;
      EXPECT_NEAR(canvas.alpha(x + 1, y), 128, 1) << x;
    }
  }
}

TEST(WaveformStripPainter, BarsReadTheirTwoColumnsRoundingHalvesAwayFromZero) {
  // One peak per ms; only the peak at 20 ms is loud. At 10.25 ms per pixel
  // bar 0 reads 0..21 ms (20.5 rounds up) and bar 1 reads 21..41 ms.
  std::vector<uint8_t> peaks(200, 0);
  peaks[20] = 255;
  // 51 / 255 is 0.2. This peak stays out of reach until the offset is moved to 100.
  peaks[130] = 51;
  auto waveform =
      std::make_shared<const WaveformData>(WaveformData{.peaksPerSecond = 1000, .peaks = peaks});
  WaveformStripBars bars{.waveform = waveform, .sourceOffsetMs = 0, .msPerPixel = 10.25};
  // The argument is a width in pixels, with one bar for two columns. The loud peak at 20 ms shows
  // the rounding: if 20.5 went down to 20, the peak would fall into bar 1.
  EXPECT_EQ(bars.bars(4), (std::vector<double>{1.0, 0.0}));
  // An odd width rounds up: the fifth column still gets a bar.
  EXPECT_EQ(bars.bars(5).size(), 3U);
  // The offset moves the reading: from 100 ms, bar 1 reads 121..141 ms.
  bars.sourceOffsetMs = 100;
  EXPECT_EQ(bars.bars(4), (std::vector<double>{0.0, 0.2}));
  // Without a waveform the bars are silent, but their number still follows the width.
  EXPECT_TRUE(WaveformStripBars{}.bars(6) == std::vector<double>(3, 0.0));
}

TEST(WaveformStripPainter, RepaintsForAnotherWaveformOffsetScaleOrColour) {
  const auto waveform = flatWaveform(10);
  const WaveformStripPainter base({.waveform = waveform, .sourceOffsetMs = 0, .msPerPixel = 10},
                                  kTestLine, false);
  // The second case has equal peaks in another object and must repaint, so waveforms are compared
  // by pointer and not by content.
  const std::pair<WaveformStripPainter, bool> cases[] = {
      {{{.waveform = waveform, .sourceOffsetMs = 0, .msPerPixel = 10}, kTestLine, false}, false},
      {{{.waveform = flatWaveform(10), .sourceOffsetMs = 0, .msPerPixel = 10}, kTestLine, false},
       true},
      {{{.waveform = waveform, .sourceOffsetMs = 1, .msPerPixel = 10}, kTestLine, false}, true},
      {{{.waveform = waveform, .sourceOffsetMs = 0, .msPerPixel = 11}, kTestLine, false}, true},
      {{{.waveform = waveform, .sourceOffsetMs = 0, .msPerPixel = 10}, kTestLabel, false}, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].first.shouldRepaint(base), cases[i].second) << i;
  }
}

// Paints the full width on one canvas and a span on another; inside the
// span the pixels match, outside it the span's canvas stays empty.
void expectSpanMatchesTheFullPaint(
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&, VisibleSpan)>& paint, int width,
    int height, VisibleSpan span, const char* what) {
  PainterCanvas full(width, height);
  paint(full.cr(), {0, double(width)});
  PainterCanvas part(width, height);
  paint(part.cr(), span);
  int differing = 0;
  std::string firstDifference;
  int outside = 0;
  int drawn = 0;
  for (int x = 0; x < width; ++x) {
    // A column counts as inside or beyond only if it lies there entirely. For a span from 950.5,
    // column 950 is cut by the edge and belongs to neither, so its partly covered pixels are not
    // judged.
    const bool inside = x >= std::ceil(span.x0) && x + 1 <= span.x1;
    const bool beyond = x + 1 <= span.x0 || x >= std::ceil(span.x1);
    for (int y = 0; y < height; ++y) {
      // The increment sits in the condition on purpose: it counts each differing pixel, while the
      // text is built for the first one alone.
      if (inside && part.raw(x, y) != full.raw(x, y) && differing++ == 0) {
        firstDifference =
            fmt::format("({}, {}): {:08x} for {:08x}", x, y, part.raw(x, y), full.raw(x, y));
      }
      if (inside && part.raw(x, y) != 0) ++drawn;
      if (beyond && part.raw(x, y) != 0) ++outside;
    }
  }
  // Without this, two empty canvases would match and the test would pass with nothing painted.
  EXPECT_GT(drawn, 0) << what;
  EXPECT_EQ(differing, 0) << what << " " << span.x0 << ".." << span.x1 << " " << firstDifference;
  EXPECT_EQ(outside, 0) << what;
}

TEST(EditorPainters, ASpanGetsThePixelsOfTheWholePaintAndNothingElse) {
  // At 50 px/s the in mark is at x 950, the out mark at 1300 and the first marker at 1013, so the
  // spans at 950.5 and 1013 begin right in the middle of such shapes.
  auto in = rulerInputs(50);
  in.markIn = 19000;
  in.markOut = 26000;
  in.markedRange = std::pair<int64_t, int64_t>{19000, 26000};
  in.markers = std::make_shared<const std::vector<int64_t>>(
      std::vector<int64_t>{20260, 25000, 30500, 35000});
  const RulerPainter ruler(in);
  std::vector<uint8_t> peaks(400);
  // Neighbouring peaks differ, so bars painted at the wrong place or from the wrong time show up
  // as differing pixels. The 400 peaks last 8 s, which puts their end at x (8000 - 700) / 7.3 =
  // 1000; the span from 950.5 crosses it.
  for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = uint8_t(i * 37 % 256);
  const WaveformStripPainter wave(
      {.waveform = std::make_shared<const WaveformData>(WaveformData{50, peaks}),
       .sourceOffsetMs = 700,
       .msPerPixel = 7.3},
      kTestPrimary, true);
  // Spans that start inside a label, a bracket, a marker's triangle and a bar.
  for (VisibleSpan span : {VisibleSpan{1013, 1771}, VisibleSpan{950.5, 1500},
                           VisibleSpan{1259, 1262}, VisibleSpan{1000, 1001.5}}) {
    expectSpanMatchesTheFullPaint(
        [&](const auto& cr, VisibleSpan s) { ruler.paint(cr, 2000, 90, s); }, 2000, 90, span,
        "ruler");
    expectSpanMatchesTheFullPaint(
        [&](const auto& cr, VisibleSpan s) { wave.paint(cr, 2000, 30, s); }, 2000, 30, span,
        "waveform");
  }
}

TEST(RulerPainter, DrawsTheShownPartOfAnHourAtThreeHundredPixelsPerSecond) {
  // 3600 s at 300 px/s is 1,080,000 px wide; the view shows 400 px of it.
  PainterCanvas canvas(400, 60);
  // Canvas column 0 now shows x 1,000,000 of the ruler, so the columns checked below are ruler
  // positions minus that.
  canvas.cr()->translate(-1000000, 0);
  auto in = rulerInputs(300);
  in.markers = std::make_shared<const std::vector<int64_t>>(std::vector<int64_t>{3334500});
  // The width passed is that of the whole ruler, and the span names the part in view. The marker
  // at 3,334,500 ms falls at 1,000,350, which is canvas column 350.
  RulerPainter(in).paint(canvas.cr(), 1080000, 60, {1000000, 1000400});
  // Seconds 3334 and 3335 fall at 1,000,200 and 1,000,500.
  EXPECT_EQ(labelColumns(canvas, 3), std::vector<int>{200});
  EXPECT_EQ(canvas.at(350, 14).g, 0xC1);  // the marker at 3334.5 s
  // The first lane separator must reach into the shown part as well, at its usual 40 %.
  EXPECT_NEAR(canvas.alpha(10, 22), 102, 1);
}

}  // namespace
}  // namespace tandrel
