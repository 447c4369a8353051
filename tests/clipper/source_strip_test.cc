/*
 * Tests the source strip in three layers: the providers that load waveform and filmstrip files,
 * the layout functions that choose ticks and segment marks, and the painter that draws the result.
 * The provider tests run the main loop until a load settles, using real files in a temporary
 * directory. The layout tests compare plain numbers. The pixel tests paint a baseline and a
 * variant from the same inputs and compare single pixels, so they depend on one fixed scale of 7.5
 * px a second.
 */
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>

#include "clipper/source_strip_layout.h"
#include "clipper/source_strip_providers.h"
#include "clipper/ui/source_strip_painter.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "editor/source_range_strip.h"
#include "preview/preview_scene.h"
#include "preview/ui/picture_file_decoder.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel::testing {
namespace {

ReelSegment stripSegment(const std::string& id, SegmentType type, int64_t start, int64_t end) {
  ReelSegment s;
  s.id = id;
  s.assetId = "a1";
  s.type = type;
  s.startMs = start;
  s.endMs = end;
  return s;
}

// ---- providers

template <class P>
auto settledValue(Container& container, const P& provider) {
  // Loading finishes through the main loop, so the loop has to run before the value can be read.
  // EXPECT is used because gtest's ASSERT macros need a function that returns void; after a
  // timeout the value is returned as it stands.
  EXPECT_TRUE(runMainLoopUntil([&] { return !container.read(provider).isLoading(); }, 10'000));
  return container.read(provider);
}

// Covers the files a strip may meet on disk. A missing file settles to a null value, while a
// waveform file that is too short still yields an envelope, just without peaks.
TEST(SourceStripProviders, MissingShortAndFifoFilesGiveNothingOrAnEmptyEnvelope) {
  TempDir dir;
  Container container({filmstripDecoderProvider.overrideWithValue(
      PictureDecoder([](const std::string& path) { return decodePictureFile(path); }))});
  const std::string missing = (dir / "none.wave").string();
  EXPECT_EQ(settledValue(container, waveformFileProvider(missing)).value(), nullptr);
  EXPECT_EQ(settledValue(container, stripImageProvider((dir / "none_strip.jpg").string())).value(),
            nullptr);

  // Three bytes: an empty envelope at 50 a second, which draws no bars.
  const std::string shortFile = (dir / "short.wave").string();
  // The temporary stream is closed at the end of this statement, so the three bytes are in the
  // file before the provider reads it.
  std::ofstream(shortFile, std::ios::binary) << "abc";
  const auto envelope = settledValue(container, waveformFileProvider(shortFile)).value();
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->peaksPerSecond, 50);
  EXPECT_TRUE(envelope->peaks.empty());

  // A FIFO answers at once (no writer ever comes) with nothing.
  for (const char* name : {"x_strip.jpg", "x.wave"}) {
    const std::string fifo = (dir / name).string();
    // Opening a FIFO for reading normally blocks until a writer opens it. A loader that did so
    // would keep the provider loading until the wait above times out.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  EXPECT_EQ(settledValue(container, stripImageProvider((dir / "x_strip.jpg").string())).value(),
            nullptr);
  EXPECT_EQ(settledValue(container, waveformFileProvider((dir / "x.wave").string())).value(),
            nullptr);

  // A real strip decodes at its natural size; without a decoder there is
  // no filmstrip.
  const std::string strip = (dir / "a_strip.png").string();
  // Makes a single 2880 x 40 frame; the size is checked below to show that decoding does not scale
  // it.
  runTestFfmpeg(
      {"-f", "lavfi", "-i", "testsrc2=size=2880x40:rate=1:duration=1", "-frames:v", "1", strip});
  const auto pixels = settledValue(container, stripImageProvider(strip)).value();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->width, 2880);
  EXPECT_EQ(pixels->height, 40);
  // This container has no decoder override, so the same valid file gives null.
  Container bare;
  EXPECT_EQ(settledValue(bare, stripImageProvider(strip)).value(), nullptr);
}

// ---- choices

TEST(SourceStripLayout, TickStepsSpansAndSegmentLabels) {
  struct StepCase {
    const char* name;
    int64_t durationMs;
    double zoom;
    int64_t span;
    StripTickStep step;
  };
  // The span is the duration divided by the zoom: 120'000 / 100 = 1'200 ms. The 700 ms source
  // keeps its full span at zoom 50, where the division would give 14 ms. On 900 px, 15 s of 2
  // minutes makes ticks 112.5 px apart. For 20 hours the hour step is used although its ticks are
  // just 45 px apart. The flag is true in the rows whose step is under a second.
  const std::vector<StepCase> steps = {
      {"2 minutes at zoom 1", 120'000, 1, 120'000, {15'000, false}},
      {"2 minutes at zoom 100", 120'000, 100, 1'200, {250, true}},
      {"a 700 ms source", 700, 1, 700, {100, true}},
      {"a 700 ms source zoomed", 700, 50, 700, {100, true}},
      {"20 hours: an hour when nothing fits", 72'000'000, 1, 72'000'000, {3'600'000, false}},
  };
  for (const StepCase& c : steps) {
    SCOPED_TRACE(c.name);
    SourceRangeStrip strip;
    strip.setSourceLength(c.durationMs);
    strip.setWidth(900);
    strip.zoomTo(c.zoom, 0);
    EXPECT_EQ(strip.visibleSpanMs(), c.span);
    EXPECT_EQ(stripTickStep(strip.visibleSpanMs(), 900), c.step);
  }
  // The arguments are view start, span and step. The first tick is the last multiple of the step
  // at or before the start, here 15'000, which lies left of the view; the last one is within its
  // end at 50'000.
  EXPECT_EQ(stripTickTimes(20'000, 30'000, 15'000), (std::vector<int64_t>{15'000, 30'000, 45'000}));
  EXPECT_EQ(stripTickTimes(0, 1'200, 250), (std::vector<int64_t>{0, 250, 500, 750, 1000}));

  // 60 s view from 30 s on 600 px (10 px a second).
  const std::vector<ReelSegment> segments = {
      stripSegment("c1", SegmentType::clip, 0, 5'000),        // left of the view
      stripSegment("h", SegmentType::hook, 25'000, 40'000),   // starts left of it
      stripSegment("c2", SegmentType::clip, 10'000, 20'000),  // left of the view
      stripSegment("c3", SegmentType::clip, 50'000, 60'000),
      stripSegment("c4", SegmentType::clip, 95'000, 99'000),  // right of it
  };
  // An edge is placed at (time - 30'000) / 100 px, so the hook from 25'000 to 40'000 runs from -50
  // to 100. Marks wholly outside the view are left out, but they still count: index is the place
  // in the full list, and c3 is "CLIP 3" because c1 and c2 come before it.
  const auto marks = stripSegmentMarks(segments, "h", 30'000, 60'000, 600, "HOOK", "CLIP");
  ASSERT_EQ(marks.size(), 2U);
  EXPECT_EQ(marks[0], (StripSegmentMark{.index = 1,
                                        .x0 = -50,
                                        .x1 = 100,
                                        .hook = true,
                                        .selected = true,
                                        .label = "HOOK",
                                        .labelX = 3}));
  EXPECT_EQ(marks[1].label, "CLIP 3");
  // The label sits 3 px right of the mark's start at 200. For the hook, which starts left of the
  // view, it is held at 3 instead of -47.
  EXPECT_EQ(marks[1].labelX, 203);
  EXPECT_FALSE(marks[1].selected);
}

// ---- pixels

class SourceStripPixels : public ::testing::Test {
 protected:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 118;

  // 2 minutes at zoom 1: 7.5 px a second.
  SourceStripPainter::Inputs inputs() const {
    SourceStripPainter::Inputs in;
    in.viewStartMs = 0;
    in.viewSpanMs = 120'000;
    in.durationMs = 120'000;
    in.playheadMs = -10'000;  // off the strip
    return in;
  }
  // Takes the inputs by value because they are moved into the painter; callers go on changing
  // their own copy and paint again.
  Cairo::RefPtr<Cairo::ImageSurface> paint(SourceStripPainter::Inputs in) const {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    auto cr = Cairo::Context::create(surface);
    SourceStripPainter(std::move(in)).paint(cr, kWidth, kHeight);
    surface->flush();
    return surface;
  }
  static uint32_t pixel(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    const unsigned char* row = surface->get_data() + std::ptrdiff_t(y) * surface->get_stride();
    // Reads the whole native 32-bit word, so the result is 0xAARRGGBB whatever the byte order of
    // the machine.
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  static uint32_t opaque(Rgba color) {
    // Packs a colour in the same layout as pixel() with full alpha, so the two can be compared
    // directly.
    return 0xFF000000U | uint32_t(std::lround(color.r * 255)) << 16 |
           uint32_t(std::lround(color.g * 255)) << 8 | uint32_t(std::lround(color.b * 255));
  }
};

TEST_F(SourceStripPixels, RangeHandlesFilmstripBandAndPlayhead) {
  const auto plain = paint(inputs());
  const uint32_t background = pixel(plain, 450, 40);
  // 40 % of 255 is 102.
  EXPECT_EQ(background >> 24, 102U);  // the band is the background at 40 %

  // The marked range shows only while in < out.
  auto marked = inputs();
  marked.markIn = 10'000;   // x 75
  marked.markOut = 20'000;  // x 150
  EXPECT_NE(pixel(paint(marked), 112, 100), pixel(plain, 112, 100));
  EXPECT_EQ(pixel(paint(marked), 75, 100), opaque(SourceStripPainter::kMarkInColor));
  // With in after out the range is empty, so the same column must look like the plain strip again.
  std::swap(marked.markIn, marked.markOut);
  EXPECT_EQ(pixel(paint(marked), 112, 100), pixel(plain, 112, 100));

  // The selected segment gets handles on its edges, centred at 68 px.
  const std::vector<ReelSegment> segments = {
      stripSegment("h", SegmentType::hook, 30'000, 60'000)};  // x 225 .. 450
  auto withSegment = inputs();
  // The inputs hold a pointer, so the vector has to outlive the paint calls.
  withSegment.segments = &segments;
  const auto unselected = paint(withSegment);
  withSegment.selectedId = "h";
  const auto selected = paint(withSegment);
  // The segment covers x 225 to 450. The probes sit 2 px and 3 px inside its edges, one above and
  // one below the handle's centre at 68.
  EXPECT_EQ(pixel(selected, 227, 60), opaque(SourceStripPainter::kHookColor));
  EXPECT_EQ(pixel(selected, 447, 75), opaque(SourceStripPainter::kHookColor));
  EXPECT_NE(pixel(unselected, 227, 60), opaque(SourceStripPainter::kHookColor));
  EXPECT_NE(pixel(selected, 300, 60), opaque(SourceStripPainter::kHookColor));

  // No filmstrip: the band stays background; a filmstrip fills it.
  auto film = inputs();
  film.filmstrip = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 10);
  {
    auto cr = Cairo::Context::create(film.filmstrip);
    cr->set_source_rgb(0, 1, 0);
    cr->paint();
  }
  EXPECT_EQ(pixel(paint(film), 450, 40), 0xFF00FF00U);
  // Row 72 lies below the filmstrip band and must not be covered by it.
  EXPECT_EQ(pixel(paint(film), 450, 72), pixel(plain, 450, 72));

  // The playhead is a white column at its time.
  auto playing = inputs();
  playing.playheadMs = 60'000;  // x 450
  const auto head = paint(playing);
  const uint32_t line = pixel(head, 450, 100);
  // Looks at red, green and blue in turn; each must be bright, but not fully white, so a blended
  // line still passes.
  for (const int shift : {0, 8, 16}) EXPECT_GE((line >> shift) & 0xFFU, 0xC0U) << shift;
  EXPECT_EQ(pixel(head, 453, 100), pixel(plain, 453, 100));
}

TEST_F(SourceStripPixels, AnEmptyEnvelopeDrawsNoBarsAndAFullOneDoes) {
  const auto plain = paint(inputs());
  WaveformData empty = WaveformData::fromBytes(std::vector<uint8_t>{1, 2, 3});
  auto in = inputs();
  in.waveform = &empty;
  const auto none = paint(in);
  WaveformData loud;
  // 120 s at 50 peaks a second is 6000 peaks, all at the largest byte value, which covers the full
  // view.
  loud.peaks.assign(120 * 50, 255);
  in.waveform = &loud;
  const auto bars = paint(in);
  int changed = 0;
  for (int x = 0; x < kWidth; ++x) {
    EXPECT_EQ(pixel(none, x, 96), pixel(plain, x, 96)) << x;
    if (pixel(bars, x, 96) != pixel(plain, x, 96)) ++changed;
  }
  // One bar of 1.5 px every 2 px.
  EXPECT_GE(changed, kWidth / 2);
}

}  // namespace
}  // namespace tandrel::testing
