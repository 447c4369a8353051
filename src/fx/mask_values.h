#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color/node_mask.h"

namespace tandrel {

// The mask panel's edits, without widgets. Each gives the new mask (or
// none) and its change key: "shape", "x", "y", "w", "h", "a", "f" or "inv".
struct MaskChange {
  std::optional<PowerWindow> mask;
  std::string changeKey;

  bool operator==(const MaskChange&) const = default;
};

// The sliders of a mask, each with its change key.
enum class MaskValue { x, y, width, height, angle, feather };

struct MaskValueRange {
  double min;
  double max;
};
MaskValueRange maskValueRange(MaskValue value);

// x 0.5, y 0.5, width 0.6, height 0.6, angle 0, feather 0.05, not inverted.
PowerWindow defaultMask();

// The "Shape" list: none first ("None"), then rect, ellipse and line by
// their localized labels.
std::vector<std::pair<std::optional<MaskShape>, std::string>> maskShapeOptions();

// None clears the mask; a shape keeps the current values (the default mask
// when there is none) with that shape.
MaskChange maskWithShape(const std::optional<PowerWindow>& mask, std::optional<MaskShape> shape);
MaskChange maskWithValue(const PowerWindow& mask, MaskValue value, double v);
MaskChange maskWithInvert(const PowerWindow& mask, bool inverted);

// Width and height rows are shown for every shape but line; the values stay
// in the mask while hidden.
bool maskShowsSize(MaskShape shape);

}  // namespace tandrel
