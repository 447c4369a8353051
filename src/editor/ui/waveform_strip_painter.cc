#include "editor/ui/waveform_strip_painter.h"

#include <cairomm/context.h>

#include <algorithm>
#include <cmath>

namespace tandrel {

void WaveformStripPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                 double height, VisibleSpan span) const {
  // Whole pixels: a clip along a pixel's middle would blend the edge
  // pixels of the shapes it cuts differently from a whole paint.
  const double x0 = std::floor(std::max(span.x0, 0.0));
  const double x1 = std::ceil(std::min(span.x1, width));
  if (x1 <= x0 || height <= 0) return;
  const auto [first, last] = WaveformStripBars::barsMeeting(width, x0, x1);
  const std::vector<double> values = bars_.bars(first, last - first);
  cr->save();
  cr->rectangle(x0, 0, x1 - x0, height);
  cr->clip();
  cr->set_source_rgba(color_.r, color_.g, color_.b, color_.a);
  // One fill per bar: a path of many boxes is rasterized differently from
  // one of a few, and a span must get the pixels of the whole paint.
  for (int i = first; i < last; ++i) {
    const double h = std::max(values[i - first] * height, 1.0);
    const double top = centred_ ? (height - h) / 2 : height - h;
    cr->rectangle(WaveformStripBars::kBarStep * i, top, WaveformStripBars::kBarWidth, h);
    cr->fill();
  }
  cr->restore();
}

bool WaveformStripPainter::shouldRepaint(const WaveformStripPainter& old) const {
  return bars_.waveform != old.bars_.waveform || bars_.sourceOffsetMs != old.bars_.sourceOffsetMs ||
         bars_.msPerPixel != old.bars_.msPerPixel || color_ != old.color_;
}

}  // namespace tandrel
