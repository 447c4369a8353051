/*
 * Tests the stereo level meter from its text output up to the widget on screen. Formatting and the
 * peak hold are checked as plain values, the painter by reading pixels from an image surface, and
 * the widget with real pointer and key events in a test window. Time comes from a manual clock, so
 * hold times pass at once and exactly. Peaks are linear, with 1.0 as full scale.
 */
#include "audio/ui/level_meter.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cairomm/surface.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/stereo_level.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The RMS values stay 0, as the tests that use this look at peaks and clipping.
StereoLevel peaks(double left, double right) { return {left, right, 0, 0}; }

TEST(StereoLevelText, FormattersAndText) {
  struct Case {
    std::string got;
    std::string expected;
  };
  // The gain floor is -60 dB: 0.001 is exactly there and prints as minus infinity, while 0.0011 is
  // -59.2 and keeps its number. Pan is rounded to whole percent with halves away from zero, so
  // -0.005 becomes L1 and 0.004 stays C.
  const std::vector<Case> cases = {
      {formatGainDb(1.0), "+0.0"},
      {formatGainDb(2.0), "+6.0"},
      {formatGainDb(0.5), "-6.0"},
      {formatGainDb(0.001), "-∞"},
      {formatGainDb(0.0011), "-59.2"},
      {formatGainDb(0), "-∞"},
      {formatPan(-0.25), "L25"},
      {formatPan(1.0), "R100"},
      {formatPan(0.004), "C"},
      {formatPan(-0.005), "L1"},
      {StereoLevel::silent.toString(), "StereoLevel(peak -60.0/-60.0 dB, rms -60.0/-60.0 dB)"},
      {StereoLevel{1, 0.5, 0.001, 0}.toString(),
       "StereoLevel(peak 0.0/-6.0 dB, rms -60.0/-60.0 dB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // NaN passes through, while a negative level, which has no logarithm, gives the floor.
  EXPECT_TRUE(std::isnan(levelToDb(std::nan(""))));
  EXPECT_EQ(levelToDb(-1), -60);
}

TEST(LevelMeterHold, HoldsAPeakFor1500MsThenFalls) {
  testing::ManualClock clock;
  LevelMeterHold hold;
  hold.update(peaks(0.8, 0.8), clock.now());
  std::vector<double> held;
  for (int ms = 100; ms <= 2000; ms += 100) {
    clock.advance(100);
    hold.update(peaks(0.5, 0.5), clock.now());
    // The peak was set at 0 ms, so 1500 is the last step that still holds it and 1600 the first
    // that has let go.
    if (ms == 1500 || ms == 1600) held.push_back(hold.holdLeft);
  }
  // The hold drops straight to the current peak of 0.5, with no slope in between.
  EXPECT_EQ(held, (std::vector<double>{0.8, 0.5}));
  EXPECT_FALSE(hold.clipped);
  // A higher peak replaces the hold at once, and exactly 1.0 on one channel is enough to count as
  // clipped.
  hold.update(peaks(0.2, 1.0), clock.now());
  EXPECT_TRUE(hold.clipped);
  EXPECT_EQ(hold.holdRight, 1.0);
}

// The colour of a pixel of an ARGB surface.
struct Pixel {
  int r, g, b;
};
Pixel pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  // Drawing may still be pending; without the flush the bytes could be old.
  surface->flush();
  const unsigned char* row = surface->get_data() + y * surface->get_stride();
  const unsigned char* p = row + x * 4;
  // ARGB32 is a native 32-bit word, so on a little-endian machine the bytes lie as blue, green,
  // red, alpha.
  return {p[2], p[1], p[0]};
}

// The first row from the top of a column that is not the background.
int barTop(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, const Rgba& background) {
  for (int y = 0; y < surface->get_height(); ++y) {
    const Pixel p = pixelAt(surface, x, y);
    // A difference of up to 2 steps still counts as background, which absorbs rounding of the
    // colour. Blue is not compared, so a bar has to differ in red or green.
    if (std::abs(p.r - int(background.r * 255)) > 2 || std::abs(p.g - int(background.g * 255)) > 2)
      return y;
  }
  // A column with nothing drawn gives the height, one past the last row.
  return surface->get_height();
}

TEST(LevelMeterPainter, BarsReachTheirLevelsAndTheHoldTurnsRed) {
  const int h = 300;
  // Decibels to linear: -6 dB is about 0.501 and -24 dB about 0.063.
  const double minus6 = std::pow(10, -6 / 20.0);
  const double minus24 = std::pow(10, -24 / 20.0);
  LevelMeterPainter painter;
  painter.level = {minus6, minus24, minus6, minus24};
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 46, h);
  painter.paint(Cairo::Context::create(surface), 46, h);
  // Left bar x 0..22, right bar from 24: -6 dB reaches 10 % from the top,
  // -24 dB 40 %.
  EXPECT_NEAR(barTop(surface, 10, painter.background), 30, 1);
  EXPECT_NEAR(barTop(surface, 34, painter.background), 120, 1);
  // Plain green at -24 dB and below.
  const Pixel green = pixelAt(surface, 34, 200);
  EXPECT_GT(green.g, green.r);

  painter.holdLeft = 1.0;
  painter.holdRight = minus24;
  // A fresh surface, so that nothing of the first painting shows through. The left hold at full
  // scale lies in the top row and turns red; the right one at -24 dB lies just above its bar and
  // stays white.
  surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 46, h);
  painter.paint(Cairo::Context::create(surface), 46, h);
  const Pixel redHold = pixelAt(surface, 10, 0);
  EXPECT_GT(redHold.r, 200);
  EXPECT_LT(redHold.g, 100);
  const Pixel whiteHold = pixelAt(surface, 34, 119);
  EXPECT_GT(whiteHold.g, 240);
  EXPECT_GT(whiteHold.b, 240);
}

TEST(LevelMeterPainter, LabelsStayInsideTheMeterAndRepaintsFollowValues) {
  // At heights of 8 and 4 a label has no room, so its top must stop at 0 instead of going
  // negative.
  for (double mark : {0.0, -6.0, -12.0, -24.0, -48.0}) {
    SCOPED_TRACE(mark);
    EXPECT_EQ(LevelMeterPainter::labelTop(mark, 8), 0);
    EXPECT_EQ(LevelMeterPainter::labelTop(mark, 4), 0);
  }
  EXPECT_EQ(LevelMeterPainter::labelTop(-48, 300), 236);
  EXPECT_EQ(LevelMeterPainter::labelTop(0, 300), 0);
  LevelMeterPainter a;
  LevelMeterPainter b = a;
  // An unchanged copy needs no repaint, while a change to one hold value is enough to ask for it.
  EXPECT_FALSE(b.shouldRepaint(a));
  b.holdLeft = 0.1;
  EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(LevelMeterView, TheClipLampLatchesUntilClickedOrEntered) {
  testing::ensureThemedGtk();
  setCurrentTexts(AppLocalizations::forLocale("en"));
  auto clock = std::make_shared<testing::ManualClock>();
  testing::TestWindow window(60, 200);
  auto* meter = Gtk::make_managed<LevelMeter>(StereoLevel::silent, true, clock);
  window.show(*meter);
  // The click below needs the lamp to have its place and size.
  ASSERT_TRUE(testing::waitUntilPlaced(meter->lamp()));
  EXPECT_EQ(meter->lamp().get_allocated_height(), 8);
  EXPECT_EQ(meter->lamp().get_tooltip_text(), currentTexts().meterClippingReset());

  meter->setLevel(peaks(1.0, 0.2));
  ASSERT_TRUE(meter->clipped());
  // Well past the 1500 ms hold: the hold falls to the new peak of 0.1, but the lamp stays lit
  // until the user resets it.
  clock->advance(3000);
  meter->setLevel(peaks(0.1, 0.1));
  EXPECT_TRUE(meter->clipped());
  EXPECT_EQ(meter->hold().holdLeft, 0.1);
  testing::PointerEvents(meter->lamp()).click(4, 4, testing::serverTime(meter->lamp()));
  testing::settle();
  EXPECT_FALSE(meter->clipped());

  meter->setLevel(peaks(0.3, 1.2));
  ASSERT_TRUE(meter->clipped());
  // Key events go to the focused widget of the active window, so both steps must come before
  // Return is sent.
  testing::activateWindow(window.window());
  meter->lamp().grab_focus();
  testing::settle();
  testing::tapKey(window.window(), GDK_KEY_Return);
  testing::settle();
  EXPECT_FALSE(meter->clipped());
}

}  // namespace
}  // namespace tandrel
