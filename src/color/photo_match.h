#pragma once

#include <array>
#include <optional>
#include <string>

#include "color/rgb.h"
#include "core/json_fwd.h"

namespace tandrel {

// Colour statistics of a picture: channel means, spreads and nine lightness
// quantiles.
struct ColorStats {
  std::array<double, 3> means{};
  std::array<double, 3> spreads{};
  std::array<double, 9> quantiles{};

  bool operator==(const ColorStats&) const = default;
};

// A match of the graded footage (src) to a reference photo (dst).
struct PhotoMatch {
  std::string photo;
  ColorStats source;
  ColorStats target;
  double strength = 1;  // 0..1

  // Moves the colour's CIELAB lightness along the quantile map and its a and
  // b statistics from source to target, by the strength (above 1 acts as 1).
  Rgb apply(const Rgb& c) const;
  // Lightness L (0..100) through the piecewise-linear map of the source
  // quantiles onto the target quantiles, clamped to 0..100.
  double mapLightness(double l) const;
  bool operator==(const PhotoMatch&) const = default;
};

Json toJson(const ColorStats& stats);
// Nothing when a key is missing or an array has another length; a present key
// that is not an array, or a non-number element, throws JsonReadError.
std::optional<ColorStats> colorStatsFromJson(const Json& json);

Json toJson(const PhotoMatch& match);
// Nothing unless an object with a text "photo" and valid statistics; "k" is
// clamped to 0..1 (missing: 1).
std::optional<PhotoMatch> photoMatchFromJson(const Json& json);

}  // namespace tandrel
