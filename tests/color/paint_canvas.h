/*
 * Gives the color tests an in-memory Cairo image to paint on and a way to read single pixels back
 * as integer channels.
 */
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstddef>
#include <cstdint>

namespace tandrel::testing {

struct Pixel {
  int r;
  int g;
  int b;
  int sum() const { return r + g + b; }
};

// Paints on an opaque black canvas and reads pixels back.
class PaintCanvas {
 public:
  PaintCanvas(int width, int height)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height)),
        cr_(Cairo::Context::create(surface_)) {}
  const Cairo::RefPtr<Cairo::Context>& cr() { return cr_; }
  int width() const { return surface_->get_width(); }
  int height() const { return surface_->get_height(); }
  Pixel at(int x, int y) {
    // Cairo may still hold drawing back, so it has to be flushed before the image memory is read.
    surface_->flush();
    const auto* row =
        surface_->get_data() + static_cast<std::ptrdiff_t>(y) * surface_->get_stride();
    // RGB24 keeps a pixel in a native-endian 32-bit word with red in bits 16 to 23: 0x00FF8000
    // reads as 255, 128, 0. Neither x nor y is range checked.
    const auto value = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>(value & 0xFF)};
  }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
  Cairo::RefPtr<Cairo::Context> cr_;
};

}  // namespace tandrel::testing
