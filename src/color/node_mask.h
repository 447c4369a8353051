#pragma once

#include <cstdint>
#include <optional>

#include "color/color_enums.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel {

// A shaped window; positions and sizes are fractions of the frame.
struct PowerWindow {
  MaskShape shape = MaskShape::rect;
  double x = 0.5;
  double y = 0.5;
  double w = 0.6;
  double h = 0.6;
  double angle = 0;  // degrees
  double feather = 0.05;
  bool inverted = false;

  bool operator==(const PowerWindow&) const = default;
};

// Selects pixels by colour.
struct ColorQualifier {
  double hue = 25;       // centre, degrees
  double hueWidth = 60;  // degrees; 360 or more selects every hue
  double satLow = 0.1;
  double satHigh = 1;
  double lumLow = 0.05;
  double lumHigh = 0.95;
  double softness = 0.1;
  double blur = 0;
  bool inverted = false;

  bool operator==(const ColorQualifier&) const = default;
};

// Position and size of a window at a time of the grade's local time (ms).
struct WindowKeyframe {
  int64_t t = 0;
  double x = 0.5;
  double y = 0.5;
  double w = 0.6;
  double h = 0.6;

  bool operator==(const WindowKeyframe&) const = default;
};

// Limits a node to a window and/or a colour range. A mask with neither counts
// as no mask, whatever keyframes it holds.
struct NodeMask {
  std::optional<PowerWindow> window;
  std::optional<ColorQualifier> qualifier;
  SharedList<WindowKeyframe> keyframes;  // sorted by time

  bool isEffective() const { return window || qualifier; }
  bool operator==(const NodeMask&) const = default;
};

// The window in effect at a local time (ms): none without a window; the
// window itself without keyframes; otherwise its centre and size follow the
// keyframes, held before the first and after the last and linear between
// neighbours (u = 1 where two keyframes share a time). Shape, angle,
// feather and invert always come from the window.
std::optional<PowerWindow> windowAt(const NodeMask& mask, int64_t localMs);

Json toJson(const PowerWindow& window);
// Nothing for a value that is not an object; a wrong type inside throws.
std::optional<PowerWindow> powerWindowFromJson(const Json& json);

Json toJson(const ColorQualifier& qualifier);
std::optional<ColorQualifier> colorQualifierFromJson(const Json& json);

// [t, x, y, w, h].
Json toJson(const WindowKeyframe& keyframe);
// Nothing unless an array whose first five elements are numbers; t is
// truncated toward zero.
std::optional<WindowKeyframe> windowKeyframeFromJson(const Json& json);

Json toJson(const NodeMask& mask);
// Nothing when the object holds neither a window nor a qualifier.
std::optional<NodeMask> nodeMaskFromJson(const Json& json);

}  // namespace tandrel
