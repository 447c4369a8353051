#pragma once

#include <cairomm/refptr.h>

#include <utility>
#include <vector>

#include "controls/brand_colors.h"
#include "editor/ui/ruler_painter.h"
#include "editor/waveform_strip_bars.h"

namespace Cairo {
class Context;
}

namespace tandrel {

// The sound of one clip tile as thin bars, 1.5 pixels wide every 2 pixels,
// standing on the bottom edge or centred. Pure, like RulerPainter.
class WaveformStripPainter {
 public:
  WaveformStripPainter(WaveformStripBars bars, Rgba color, bool centred)
      : bars_(std::move(bars)), color_(color), centred_(centred) {}

  // The bar values of a tile `width` wide.
  std::vector<double> bars(double width) const { return bars_.bars(width); }
  // Draws the bars of a width x height tile that meet the span's columns,
  // and nothing outside those columns.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
             VisibleSpan span) const;
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const {
    paint(cr, width, height, {0, width});
  }
  // True when the waveform is another object or the offset, scale or
  // colour changed.
  bool shouldRepaint(const WaveformStripPainter& old) const;

 private:
  WaveformStripBars bars_;
  Rgba color_;
  bool centred_;
};

}  // namespace tandrel
