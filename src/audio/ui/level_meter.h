#pragma once

#include <cairomm/context.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <memory>

#include "audio/stereo_level.h"
#include "controls/brand_colors.h"
#include "core/timer_clock.h"

namespace tandrel {

// The peak hold and clip latch of a meter. Each new level (also the same
// one again): a hold older than 1500 ms falls to 0; a peak at or above its
// hold renews the hold time; each hold keeps the larger value; a peak of
// 1.0 or more latches `clipped` until cleared.
struct LevelMeterHold {
  static constexpr auto kHoldTime = std::chrono::milliseconds(1500);

  double holdLeft = 0;
  double holdRight = 0;
  TimerClock::TimePoint lastPeakTime{};
  bool clipped = false;

  void update(const StereoLevel& level, TimerClock::TimePoint now);
};

// The bars of a meter: per channel the background, the peak as a dimmed
// level gradient, the RMS as the full gradient and the hold line (red from
// 1.0); with the scale, an 18 px gutter at the left with ticks and labels
// at 0, -6, -12, -24 and -48 dB. Levels map to heights on -60..0 dB.
struct LevelMeterPainter {
  static constexpr double kScaleGutter = 18;

  StereoLevel level;
  double holdLeft = 0;
  double holdRight = 0;
  bool showScale = false;
  Rgba background = rgbHex(0x2A2A30);
  Rgba scaleColor = kSecondaryColor;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  // True when the level or a held value differs from the previous painter's.
  bool shouldRepaint(const LevelMeterPainter& previous) const;

  // The height share 0..1 a level reaches from the bottom.
  static double fraction(double level);
  // The top of a scale label (8 px high, centred on its tick) in a meter
  // of the height, kept inside it.
  static double labelTop(double markDb, double height);
};

// A stereo level meter: the clip lamp (8 px; red while clipped; a click,
// Enter or Space on it clears the latch) over the bars, with a peak hold
// of 1500 ms on the given clock. setLevel runs the hold rule and redraws
// only when something shown changed.
class LevelMeter : public Gtk::Box {
 public:
  explicit LevelMeter(StereoLevel level = StereoLevel::silent, bool showScale = false,
                      std::shared_ptr<TimerClock> clock = {});
  ~LevelMeter() override;

  void setLevel(const StereoLevel& level);
  const LevelMeterHold& hold() const { return hold_; }
  const LevelMeterPainter& painter() const { return painter_; }
  bool clipped() const { return hold_.clipped; }
  void clearClip();
  Gtk::Widget& lamp();
  Gtk::DrawingArea& bars() { return bars_; }

 private:
  class ClipLamp;
  bool drawBars(const Cairo::RefPtr<Cairo::Context>& cr);

  std::shared_ptr<TimerClock> clock_;
  LevelMeterHold hold_;
  LevelMeterPainter painter_;
  ClipLamp* lamp_;
  Gtk::DrawingArea bars_;
};

}  // namespace tandrel
