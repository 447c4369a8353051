#pragma once

#include <optional>
#include <string>

#include "core/json_fwd.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// How the 9:16 canvas around the picture is filled, for the whole reel or one
// segment.
struct CanvasBackground {
  CanvasFill fill = CanvasFill::color;
  double blurAmount = 45;  // 0..100
  std::optional<std::string> imagePath{};

  bool operator==(const CanvasBackground&) const = default;
};

Json toJson(const CanvasBackground& background);
// A value that is not an object reads as none; an unknown fill reads as color
// and the blur amount is limited to 0..100.
std::optional<CanvasBackground> canvasBackgroundFromJson(const Json* json);

}  // namespace tandrel
