/*
 * Stores a canvas background as a JSON object and reads it back; the short keys f, b and img must
 * stay the same in both directions.
 */
#include "timeline/canvas_background.h"

#include <algorithm>

#include "core/json_read.h"
#include "timeline/json_fields.h"
#include "timeline/time_math.h"

namespace tandrel {

Json toJson(const CanvasBackground& background) {
  Json json = {{"f", nameOf(background.fill)}, {"b", background.blurAmount}};
  if (background.imagePath) json["img"] = *background.imagePath;
  return json;
}

std::optional<CanvasBackground> canvasBackgroundFromJson(const Json* json) {
  if (!json || !json->is_object()) return std::nullopt;
  CanvasBackground background;
  background.fill = tolerantEnum(*json, "f", CanvasFill::color);
  // The fallback 45 repeats the struct's default, so the two change together. An amount of 130
  // reads as 100.
  background.blurAmount = clampTo(readOr<double>(*json, "b", 45), 0.0, 100.0);
  background.imagePath = readOptional<std::string>(*json, "img");
  return background;
}

}  // namespace tandrel
