#pragma once

#include <array>
#include <optional>
#include <string>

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
