/*
 * Paints the strip in layers, each over the ones before it, so the order of the blocks decides
 * what stays visible. Times become x positions through xOf(), which maps the visible span onto the
 * width. The ruler sits at the top, the filmstrip and the waveform share the band below, and marks
 * and segments cover that band down to the bottom edge. Everything is clipped to the strip, and
 * the context's state is restored at the end.
 */
#include "clipper/ui/source_strip_painter.h"

#include <cairomm/context.h>
#include <cairomm/pattern.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "clipper/source_strip_layout.h"
#include "controls/ui/rounded_rect.h"
#include "core/formatting.h"
#include "timeline/time_math.h"

namespace tandrel {

namespace {

constexpr double kStripTickHeight = 6;
constexpr double kStripTickLabelSize = 9;
constexpr double kStripSegmentLabelSize = 10;
constexpr double kStripBarStep = 2;
constexpr double kStripBarWidth = 1.5;
constexpr double kStripHandleWidth = 6;
constexpr double kStripHandleHeight = 28;

// The opacity multiplies the colour's own alpha, so a colour that is already translucent becomes
// fainter still.
void setStripColor(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color, double opacity) {
  cr->set_source_rgba(color.r, color.g, color.b, color.a * opacity);
}

// One layout per paint for labels of one size and weight.
struct StripLabelLayout {
  // Owned: the create call returns a new reference and the destructor releases it. A copy would
  // release it twice, hence the deleted copy operations.
  PangoLayout* layout;
  StripLabelLayout(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& family, double size,
                   bool bold)
      : layout(pango_cairo_create_layout(cr->cobj())) {
    PangoFontDescription* font = pango_font_description_new();
    if (!family.empty()) pango_font_description_set_family(font, family.c_str());
    // An absolute size is in device units, not points, so the screen's font resolution does not
    // change it. Pango counts in 1/1024 units: size 9 is passed as 9216.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
  }
  ~StripLabelLayout() { g_object_unref(layout); }
  StripLabelLayout(const StripLabelLayout&) = delete;
  StripLabelLayout& operator=(const StripLabelLayout&) = delete;
  void setText(const std::string& text) const {
    // Pango wants the length in bytes, which is what size() gives for UTF-8 text.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }
  std::pair<int, int> size() const {
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    return {w, h};
  }
};

}  // namespace

double SourceStripPainter::xOf(int64_t ms, double width) const {
  return stripX(ms, in_.viewStartMs, in_.viewSpanMs, width);
}

void SourceStripPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                               double height) const {
  const int64_t v = in_.viewStartMs;
  // Keeps the span at 1 ms or more for the tick, waveform and segment calculations below.
  const int64_t s = std::max<int64_t>(in_.viewSpanMs, 1);
  const SourceStripColors& colors = in_.colors;
  cr->save();
  cr->rectangle(0, 0, width, height);
  cr->clip();

  // 1. Background.
  setStripColor(cr, colors.surfaceHighest, 0.4);
  cr->paint();

  // 2. Ruler.
  {
    const StripTickStep step = stripTickStep(s, width);
    const StripLabelLayout labels(cr, in_.fontFamily, kStripTickLabelSize, false);
    setStripColor(cr, colors.outline, 1);
    for (const int64_t t : stripTickTimes(v, s, step.stepMs)) {
      const double x = xOf(t, width);
      // Rounding down puts the 1 px tick on a whole pixel, so it is not smeared over two columns.
      cr->rectangle(std::floor(x), 0, 1, kStripTickHeight);
      cr->fill();
      labels.setText(formatTimecode(t, step.withMs));
      cr->move_to(x + 2, 4);
      pango_cairo_show_layout(cr->cobj(), labels.layout);
    }
  }

  // 3. Filmstrip: the section of the picture under the view, stretched over
  // the band.
  if (in_.filmstrip && in_.durationMs > 0) {
    // The view may reach past the end of the source; the picture then stops at that end instead of
    // being stretched over the empty part.
    const int64_t e = std::min(v + s, in_.durationMs);
    const double imageWidth = in_.filmstrip->get_width();
    const double imageHeight = in_.filmstrip->get_height();
    // The picture spans the whole source, so times scale to its columns. With a 60000 ms source, a
    // 1200 px picture and a view from 15000 to 45000 ms, sx0 is 300 and sx1 is 900.
    const double sx0 = double(v) / double(in_.durationMs) * imageWidth;
    const double sx1 = double(e) / double(in_.durationMs) * imageWidth;
    const double right = xOf(e, width);
    // A view that starts at or after the source's end gives sx1 <= sx0. Skipping it also keeps the
    // scale below from dividing by zero.
    if (sx1 > sx0 && right > 0 && imageHeight > 0) {
      // The translation and scale apply to the picture alone; without the matching restore() the
      // later layers would be drawn in picture coordinates.
      cr->save();
      cr->rectangle(0, kStripBandTop, right, kStripFilmBottom - kStripBandTop);
      cr->clip();
      cr->translate(0, kStripBandTop);
      cr->scale(right / (sx1 - sx0), (kStripFilmBottom - kStripBandTop) / imageHeight);
      auto pattern = Cairo::SurfacePattern::create(in_.filmstrip);
      pattern->set_filter(Cairo::FILTER_FAST);
      // A pattern matrix maps drawing coordinates to picture coordinates, so the shift is
      // positive: with sx0 at 300, x = 0 reads column 300.
      pattern->set_matrix(Cairo::translation_matrix(sx0, 0));
      cr->set_source(pattern);
      cr->paint();
      cr->restore();
    }
  }

  // 4. Waveform: one bar per 2 px, centred in the band below the filmstrip.
  if (in_.waveform) {
    // At a height of 118 the band is 42 px high. A peak of 0.5 then gives a bar 21 px tall,
    // reaching 10.5 px above and below the centre line.
    const double a = height - 76;
    const double c = kStripWaveTop + a / 2;
    setStripColor(cr, colors.primary, 0.7);
    bool any = false;
    for (double x = 0; x < width; x += kStripBarStep) {
      // Each bar takes the peak of the time its step covers. At 800 px for 60000 ms the first bar
      // covers 0 to 150 ms, and the next starts where it ends, so no sound falls between bars.
      const int64_t t0 = v + roundMs(x / width * double(s));
      const int64_t t1 = v + roundMs((x + kStripBarStep) / width * double(s));
      const double p = in_.waveform->peakBetween(t0, t1);
      if (p <= 0) continue;
      cr->rectangle(x, c - p * a / 2, kStripBarWidth, p * a);
      any = true;
    }
    // The bars are gathered into one path and filled in a single call.
    if (any) cr->fill();
  }

  // 5. Marked range.
  if (in_.markIn && in_.markOut && *in_.markIn < *in_.markOut) {
    const double x0 = xOf(*in_.markIn, width);
    const double x1 = xOf(*in_.markOut, width);
    setStripColor(cr, kWhite, 0.12);
    cr->rectangle(x0, kStripBandTop, x1 - x0, height - kStripBandTop);
    cr->fill();
  }

  // 6. Mark lines.
  const auto markLine = [&](std::optional<int64_t> mark, const Rgba& color) {
    if (!mark) return;
    const double x = xOf(*mark, width);
    setStripColor(cr, color, 1);
    cr->set_line_width(2);
    cr->move_to(x, kStripBandTop);
    cr->line_to(x, height);
    cr->stroke();
  };
  markLine(in_.markIn, kMarkInColor);
  markLine(in_.markOut, colors.error);

  // 7. Segments with their labels.
  if (in_.segments && !in_.segments->empty()) {
    const auto marks =
        stripSegmentMarks(*in_.segments, in_.selectedId, v, s, width, in_.hookWord, in_.clipWord);
    const StripLabelLayout labels(cr, in_.fontFamily, kStripSegmentLabelSize, true);
    // Centres the 28 px handle vertically in the area below the ruler.
    const double handleY = (height - kStripBandTop) / 2 + kStripBandTop - kStripHandleHeight / 2;
    for (const StripSegmentMark& mark : marks) {
      const Rgba& color = mark.hook ? kHookColor : kClipColor;
      const double w = mark.x1 - mark.x0;
      const double h = height - kStripBandTop;
      setStripColor(cr, color, mark.selected ? 0.35 : 0.22);
      cr->rectangle(mark.x0, kStripBandTop, w, h);
      cr->fill();
      setStripColor(cr, color, 1);
      const double line = mark.selected ? 2.5 : 1;
      cr->set_line_width(line);
      cr->rectangle(mark.x0, kStripBandTop, w, h);
      cr->stroke();
      if (mark.selected) {
        for (const double edge : {mark.x0, mark.x1}) {
          // Straddles the segment's edge, 3 px to each side, in the opaque colour still set from
          // the outline.
          roundedRectPath(cr, edge - kStripHandleWidth / 2, handleY, kStripHandleWidth,
                          kStripHandleHeight, 3);
          cr->fill();
        }
      }
      // The text must be set before it is measured, since the dark box takes its size from it: 3
      // px of room left and right, 1 px above and below.
      labels.setText(mark.label);
      const auto [textWidth, textHeight] = labels.size();
      setStripColor(cr, rgbHex(0x000000), 0.54);
      cr->rectangle(mark.labelX, 20, textWidth + 6, textHeight + 2);
      cr->fill();
      setStripColor(cr, kWhite, 1);
      cr->move_to(mark.labelX + 3, 21);
      pango_cairo_show_layout(cr->cobj(), labels.layout);
    }
  }

  // 8. Playhead.
  {
    // Drawn last and from y = 0, so the playhead crosses the ruler and no segment covers it.
    const double x = xOf(in_.playheadMs, width);
    setStripColor(cr, kWhite, 1);
    cr->set_line_width(1.5);
    cr->move_to(x, 0);
    cr->line_to(x, height);
    cr->stroke();
  }
  cr->restore();
}

}  // namespace tandrel
