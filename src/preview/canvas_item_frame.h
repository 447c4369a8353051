#pragma once

#include <array>

namespace tandrel {

// A point in canvas pixels (y grows downwards).
struct CanvasPoint {
  double x = 0;
  double y = 0;

  bool operator==(const CanvasPoint&) const = default;
};

struct CanvasSize {
  double width = 0;
  double height = 0;

  bool operator==(const CanvasSize&) const = default;
};

// An axis-aligned rectangle: its top-left corner and its size.
struct CanvasRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  double right() const { return left + width; }
  double bottom() const { return top + height; }
  CanvasPoint centre() const { return {left + width / 2, top + height / 2}; }
  bool operator==(const CanvasRect&) const = default;
};

// The box an item occupies on the canvas: centre and size in pixels and a
// rotation in degrees (positive turns clockwise on screen).
struct CanvasItemFrame {
  CanvasPoint centre;
  CanvasSize size;
  double rotation = 0;

  // A point relative to the centre of the unrotated box, in canvas pixels.
  CanvasPoint toCanvas(CanvasPoint q) const;
  // The inverse of toCanvas.
  CanvasPoint toLocal(CanvasPoint p) const;
  // Whether p lies in the box grown by `slack` pixels on every side.
  bool contains(CanvasPoint p, double slack = 0) const;
  // Top-left, top-right, bottom-right, bottom-left of the unrotated box.
  std::array<CanvasPoint, 4> corners() const;
  // The smallest axis-aligned rectangle holding the corners.
  CanvasRect bounds() const;

  bool operator==(const CanvasItemFrame&) const = default;
};

}  // namespace tandrel
