/*
 * Draws a frame's counts as a histogram, waveform, parade or vectorscope, chosen by kind in paint.
 * The histogram is drawn as three filled outlines. The others turn their cell counts into a small
 * image with gridImage, which drawScaled then stretches over the target area. Counts are divided
 * by a maximum first, so brightness and height show relative, not absolute, amounts.
 */
#include "color/ui/scope_painter.h"

#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "color/scope_data.h"

namespace tandrel {
namespace {

// Channels run from 0 to 255, as gridImage writes them into bytes; Cairo colour calls need them
// divided by 255.
struct Tint {
  double r;
  double g;
  double b;
};

int largest(const std::vector<int32_t>& counts) {
  const auto top = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  // At least 1, so that callers can divide by it even when the grid is empty or all zero.
  return std::max(top, 1);
}

// A grid of `columns` × `rows` cells (cell (row, column) at columns × row +
// column) as an image: each counted cell in the tint at the opacity the
// count gives, premultiplied. Row 0 is the image's bottom row when flipped,
// its top row otherwise.
template <class Opacity>
Cairo::RefPtr<Cairo::ImageSurface> gridImage(const std::vector<int32_t>& cells, int columns,
                                             int rows, Tint tint, bool flipped,
                                             const Opacity& opacityOf) {
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, columns, rows);
  // Cairo requires a flush before its pixels are accessed directly, and mark_dirty after they are
  // changed.
  image->flush();
  unsigned char* data = image->get_data();
  // Rows are stepped by the stride, in bytes, because Cairo may pad them.
  const int stride = image->get_stride();
  for (int row = 0; row < rows; ++row) {
    auto* line = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(stride) *
                                                        (flipped ? rows - 1 - row : row));
    for (int column = 0; column < columns; ++column) {
      // There is no bounds check: cells must hold at least columns × rows counts.
      const int32_t c = cells[static_cast<std::size_t>(row) * columns + column];
      if (c <= 0) {
        line[column] = 0;
        continue;
      }
      const double a = opacityOf(c);
      // ARGB32 wants colour already multiplied by alpha. Tint (120, 255, 120) at 0.5 gives alpha
      // 128, red 60, green 128 and blue 60. The opacity must not exceed 1, or a channel would
      // spill into the next byte.
      const auto channel = [a](double v) { return static_cast<uint32_t>(std::lround(v * a)); };
      line[column] =
          channel(255) << 24 | channel(tint.r) << 16 | channel(tint.g) << 8 | channel(tint.b);
    }
  }
  image->mark_dirty();
  return image;
}

// Lays the image over the rectangle, each image pixel a sharp block.
void drawScaled(const Cairo::RefPtr<Cairo::Context>& cr,
                const Cairo::RefPtr<Cairo::ImageSurface>& image, double x, double y, double width,
                double height) {
  // A scale of zero cannot be inverted and would put the context into an error state.
  if (width <= 0 || height <= 0) return;
  cr->save();
  cr->translate(x, y);
  cr->scale(width / image->get_width(), height / image->get_height());
  cr->set_source(image, 0, 0);
  auto pattern = cr->get_source();
  // The filter belongs to the pattern that set_source has just made, so it has to be set after
  // that call.
  cairo_pattern_set_filter(pattern->cobj(), CAIRO_FILTER_NEAREST);
  cr->rectangle(0, 0, image->get_width(), image->get_height());
  cr->fill();
  cr->restore();
}

void paintHistogram(const Cairo::RefPtr<Cairo::Context>& cr, const ScopeData& data, double w,
                    double h) {
  int normaliser = 1;
  for (const auto& channel : data.histograms) {
    // The first and last bins are left out, so a large count of extreme values does not flatten
    // the rest of the graph.
    for (int m = 1; m < ScopeData::kHistogramBins - 1; ++m) {
      normaliser = std::max(normaliser, channel[m]);
    }
  }
  constexpr Tint kTints[3] = {{255, 64, 64}, {64, 255, 64}, {64, 128, 255}};
  // Added onto the host's black box: overlapping channels add up to white.
  cr->save();
  cr->set_operator(Cairo::OPERATOR_ADD);
  cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_FAST);
  for (int k = 0; k < 3; ++k) {
    cr->move_to(0, h);
    for (int m = 0; m < ScopeData::kHistogramBins; ++m) {
      // An end bin may exceed the normaliser and is capped at full height: 900 against 200 gives
      // 1, not 4.5.
      const double share = std::min(static_cast<double>(data.histograms[k][m]) / normaliser, 1.0);
      cr->line_to(m / 255.0 * w, h - share * h);
    }
    cr->line_to(w, h);
    cr->close_path();
    cr->set_source_rgba(kTints[k].r / 255, kTints[k].g / 255, kTints[k].b / 255, 0.6);
    cr->fill();
  }
  cr->restore();
}

void paintLevels(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<int32_t>& cells,
                 int columns, Tint tint, double x, double width, double height) {
  // Each grid has its own maximum, so the three parade channels are scaled independently.
  const double normaliser = largest(cells);
  const auto image =
      gridImage(cells, columns, ScopeData::kRows, tint, true,
                [normaliser](int32_t c) { return std::min(c / normaliser + 0.15, 1.0); });
  drawScaled(cr, image, x, 0, width, height);
}

void paintVectorscope(const Cairo::RefPtr<Cairo::Context>& cr, const ScopeData& data, double w,
                      double h) {
  // The largest centred square keeps the circle round in a wide or tall canvas.
  const double side = std::min(w, h);
  const double left = (w - side) / 2;
  const double top = (h - side) / 2;
  cr->save();
  cr->set_source_rgba(1, 1, 1, 61 / 255.0);
  cr->set_line_width(1);
  cr->arc(left + side / 2, top + side / 2, side / 2, 0, 2 * std::numbers::pi);
  cr->stroke();
  cr->restore();
  const double normaliser = largest(data.vectorscope);
  const auto image = gridImage(
      data.vectorscope, ScopeData::kVectorCells, ScopeData::kVectorCells, {255, 255, 255}, false,
      [normaliser](int32_t c) { return std::min(std::sqrt(c / normaliser) + 0.2, 1.0); });
  drawScaled(cr, image, left, top, side, side);
}

}  // namespace

void ScopePainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                         double height) const {
  if (!data || width <= 0 || height <= 0) return;
  switch (kind) {
    case scope_kind::histogram:
      paintHistogram(cr, *data, width, height);
      return;
    case scope_kind::waveform:
      // Without columns there is no image to scale, and drawScaled would divide by its zero width.
      if (data->width > 0) {
        paintLevels(cr, data->waveform, data->width, {120, 255, 120}, 0, width, height);
      }
      return;
    case scope_kind::parade: {
      if (data->width <= 0) return;
      constexpr Tint kTints[3] = {{255, 90, 90}, {90, 255, 90}, {110, 150, 255}};
      for (int k = 0; k < 3; ++k) {
        // Side by side in thirds: at width 300 the channels start at 0, 100 and 200.
        paintLevels(cr, data->parade[k], data->width, kTints[k], k * width / 3, width / 3, height);
      }
      return;
    }
    default:
      paintVectorscope(cr, *data, width, height);
  }
}

}  // namespace tandrel
