/*
 * Paints the colour over the whole area, with a checkerboard beneath it when its alpha is below
 * 255.
 */
#include "color/ui/color_swatch_painter.h"

#include <cmath>

namespace tandrel {

void ColorSwatchPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                               double height) const {
  constexpr double kSquare = 5;
  const unsigned alpha = argb >> 24;
  cr->save();
  if (alpha < 255) {
    // Rounded up to cover the edges, so squares can reach past the area: a width of 22 gives 5
    // columns, 25 px. A caller that needs a sharp edge must clip.
    const int columns = static_cast<int>(std::ceil(width / kSquare));
    const int rows = static_cast<int>(std::ceil(height / kSquare));
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < columns; ++i) {
        const double grey = (i + j) % 2 == 0 ? 154 / 255.0 : 90 / 255.0;
        cr->set_source_rgb(grey, grey, grey);
        cr->rectangle(i * kSquare, j * kSquare, kSquare, kSquare);
        cr->fill();
      }
    }
  }
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                      (argb & 0xFF) / 255.0, alpha / 255.0);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  cr->restore();
}

}  // namespace tandrel
