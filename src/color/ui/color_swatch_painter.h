#pragma once

#include <cairomm/context.h>

#include <cstdint>

namespace tandrel {

// Fills a canvas with an ARGB colour; a colour that is not fully opaque is
// shown over a grey checkerboard of 5 px squares.
struct ColorSwatchPainter {
  std::uint32_t argb = 0xFF000000;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  bool shouldRepaint(const ColorSwatchPainter& previous) const { return argb != previous.argb; }
};

}  // namespace tandrel
