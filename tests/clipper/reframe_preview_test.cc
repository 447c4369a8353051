// The crop frame over the source video: its geometry, the drag arithmetic
// through real pointer events, and what it paints, probed pixel by pixel.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <cmath>

#include "clipper/ui/crop_overlay_view.h"
#include "l10n/app_localizations.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel::testing {
namespace {

using Props = ReframePreview::Props;

// Props for a 1920 x 1080 source, so the tests differ only in aspect, mode and crop position. x
// and y are fractions from 0 to 1, with 0.5 in the middle. The paint tests leave onMove empty
// because they send no pointer events.
Props previewProps(ReelAspect aspect, ReframeMode mode, double x, double y,
                   std::function<void(double, double)> onMove = {}) {
  Props p;
  p.sourceWidth = 1920;
  p.sourceHeight = 1080;
  p.aspect = aspect;
  p.mode = mode;
  p.x = x;
  p.y = y;
  p.onMove = std::move(onMove);
  return p;
}

// The alpha of the pixel (0..255) of an ARGB surface.
int alphaOfPixel(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  // Cairo may hold back drawing, so it must be flushed before the bytes are read directly.
  surface->flush();
  const unsigned char* row = surface->get_data() + y * surface->get_stride();
  // FORMAT_ARGB32 stores a pixel as one native 32-bit word with alpha in the top byte, which is
  // byte 3 on a little-endian machine.
  return row[x * 4 + 3];
}

// 320 x 180 has the shape of the 1920 x 1080 source, so the picture fills it without bars. A new
// ARGB surface is fully transparent, so an alpha of 0 means that nothing was painted there.
Cairo::RefPtr<Cairo::ImageSurface> previewCanvas() {
  return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 320, 180);
}

constexpr int kDimmedAlpha = 140;  // 55 % of 255

// A square cut from 1920 x 1080 is 1080 wide, which is 1080 / 1920 = 0.5625 of the picture, and
// takes its full height. The frame can therefore move sideways but has no room to move up or down.
TEST(ReframePreview, AFrameDraggedAcrossASquareReelOnAWideSource) {
  ensureThemedGtk();
  TestWindow window(640, 360);
  auto* preview = Gtk::make_managed<ReframePreview>(AppLocalizations::forLocale("en"));
  std::vector<std::pair<double, double>> moves;
  preview->setProps(previewProps(ReelAspect::square1x1, ReframeMode::manual, 0.5, 0.5,
                                 [&](double x, double y) { moves.emplace_back(x, y); }));
  window.show(*preview);
  // The geometry depends on the allocated size, which is not settled until the widget has been
  // placed in the window.
  ASSERT_TRUE(waitUntilPlaced(*preview));
  const auto geometry =
      preview->geometryFor(preview->get_allocated_width(), preview->get_allocated_height());
  ASSERT_TRUE(geometry && geometry->window);
  EXPECT_NEAR(geometry->window->width / geometry->picture.width, 0.5625, 1e-9);
  EXPECT_TRUE(preview->draggable());

  PointerEvents pointer(*preview);
  const double cx = geometry->window->x + geometry->window->width / 2;
  const double cy = geometry->window->y + geometry->window->height / 2;
  pointer.press(cx, cy, 10);
  // 1000 px is far past the picture's edge, so x is held at 0.0. y stays at 0.5.
  pointer.drag(cx - 1000, cy, 30);
  // Events arrive through the main loop. Waiting for the count also makes sure that moves is not
  // empty when back() is read.
  ASSERT_TRUE(waitUntil([&] { return moves.size() == 1; }));
  EXPECT_EQ(moves.back(), std::make_pair(0.0, 0.5));
  // The pointer also goes 50 px down, yet y must stay at 0.5 because the frame is as tall as the
  // picture.
  pointer.drag(cx + 1000, cy + 50, 50);
  ASSERT_TRUE(waitUntil([&] { return moves.size() == 2; }));
  EXPECT_EQ(moves.back(), std::make_pair(1.0, 0.5));
  pointer.release(cx + 1000, cy, 70);
  // Lets pending events run out, so that a late move from this drag does not land in the cleared
  // list below.
  settle();

  // Center mode: always centred, never dragged.
  moves.clear();
  // The position 0.1, 0.9 is off centre on purpose: center mode must ignore it.
  preview->setProps(previewProps(ReelAspect::square1x1, ReframeMode::center, 0.1, 0.9,
                                 [&](double x, double y) { moves.emplace_back(x, y); }));
  const auto centred =
      preview->geometryFor(preview->get_allocated_width(), preview->get_allocated_height());
  EXPECT_NEAR(centred->window->x + centred->window->width / 2,
              centred->picture.x + centred->picture.width / 2, 1e-9);
  EXPECT_FALSE(preview->draggable());
  // cx and cy are from the manual frame, which stood at 0.5, so the press still lands inside the
  // centred one.
  pointer.press(cx, cy, 100);
  pointer.drag(cx - 100, cy, 120);
  pointer.release(cx - 100, cy, 140);
  // Without this the list could be empty merely because the events had not been handled yet.
  settle();
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(preview->badgeText(), "1:1");
}

TEST(ReframePreview, PaintsTheDimmedOutsideAndLeavesTheFrameClear) {
  const auto texts = AppLocalizations::forLocale("en");
  // A 9:16 frame in the middle of a 16:9 picture filling 320 x 180.
  auto surface = previewCanvas();
  // The frame is 180 * 9 / 16 = 101.25 px wide and runs from x = 109.375 to 210.625. Probes at x
  // 20 and 300 are outside it, those at 150 and 160 inside.
  paintReframeFrame(Cairo::Context::create(surface), 320, 180,
                    previewProps(ReelAspect::portrait9x16, ReframeMode::manual, 0.5, 0.5), "");
  struct Probe {
    int x;
    int y;
    int alpha;
  };
  for (const Probe& p : {Probe{20, 90, kDimmedAlpha}, Probe{300, 30, kDimmedAlpha},
                         Probe{160, 120, 0}, Probe{150, 60, 0}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_NEAR(alphaOfPixel(surface, p.x, p.y), p.alpha, 2);
  }
  // The white border at the frame's left edge.
  EXPECT_GT(alphaOfPixel(surface, 110, 90), 180);

  // Fit modes: only the badge in the corner, nothing darkened.
  auto fit = previewCanvas();
  paintReframeFrame(Cairo::Context::create(fit), 320, 180,
                    previewProps(ReelAspect::portrait9x16, ReframeMode::fitBlack, 0.5, 0.5),
                    "Badge");
  EXPECT_EQ(alphaOfPixel(fit, 160, 90), 0);
  EXPECT_EQ(alphaOfPixel(fit, 20, 150), 0);
  EXPECT_GT(alphaOfPixel(fit, 10, 10), 100);

  // A source without a width draws nothing.
  auto none = previewCanvas();
  Props empty = previewProps(ReelAspect::portrait9x16, ReframeMode::manual, 0.5, 0.5);
  // Without a width there is no picture shape to fit a frame into. Even the badge text passed
  // below must not appear.
  empty.sourceWidth = 0;
  paintReframeFrame(Cairo::Context::create(none), 320, 180, empty, "Badge");
  // Samples every seventh pixel in both directions; ASSERT stops at the first painted one.
  for (int x = 0; x < 320; x += 7) {
    for (int y = 0; y < 180; y += 7) ASSERT_EQ(alphaOfPixel(none, x, y), 0);
  }
}

// The region where both panels lie must stay clear too. Cutting the panels out with an even-odd
// fill would darken it again.
TEST(SplitReframePreview, OverlappingPanelsLeaveTheirUnionClear) {
  auto surface = previewCanvas();
  SplitReframePreview::Props p;
  p.sourceWidth = 1920;
  p.sourceHeight = 1080;
  // The four numbers are left, top, right and bottom, as fractions of the picture. The panels
  // overlap from 0.3 to 0.5 in both directions.
  p.panels = {SourceRect{0.1, 0.0, 0.5, 0.5}, SourceRect{0.3, 0.3, 0.7, 0.8}};
  paintSplitFrames(Cairo::Context::create(surface), 320, 180, p, "", "");
  // Fractions of the 320 x 180 picture.
  const auto at = [&](double fx, double fy) {
    // Rounds instead of truncating, since a product such as 0.6 * 320 may fall just short of a
    // whole number.
    return alphaOfPixel(surface, int(std::lround(fx * 320)), int(std::lround(fy * 180)));
  };
  EXPECT_EQ(at(0.2, 0.25), 0);                  // top panel only
  EXPECT_EQ(at(0.4, 0.4), 0);                   // both
  EXPECT_EQ(at(0.6, 0.6), 0);                   // bottom panel only
  EXPECT_NEAR(at(0.9, 0.9), kDimmedAlpha, 2);   // neither
  EXPECT_NEAR(at(0.05, 0.7), kDimmedAlpha, 2);  // neither
  EXPECT_NEAR(at(0.6, 0.15), kDimmedAlpha, 2);  // beside the top panel
}

}  // namespace
}  // namespace tandrel::testing
