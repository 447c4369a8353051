#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tandrel {

struct CaptionStyle;

// A text style ready for drawing (sizes already scaled).
struct CaptionTextStyle {
  struct Shadow {
    int64_t color = 0;
    double dx = 0;
    double dy = 0;
    bool operator==(const Shadow&) const = default;
  };
  struct Stroke {
    int64_t color = 0;
    double width = 0;  // round joins
    bool operator==(const Stroke&) const = default;
  };

  std::string family;
  double fontSize = 0;
  int weight = 400;
  bool italic = false;
  // Lines are stacked at the face's ascent + descent, as libass stacks them.
  double lineHeight = 1.0;
  int64_t color = 0;
  // A box per line behind the text, padded on every side.
  std::optional<int64_t> background;
  double backgroundPadding = 0;
  std::optional<Shadow> shadow;
  std::optional<Stroke> stroke;

  bool operator==(const CaptionTextStyle&) const = default;
};

// The fill style and, when the style has an outline, the outline style that is
// drawn under it. `colorOverride` replaces the style's own colour in the fill.
std::pair<CaptionTextStyle, std::optional<CaptionTextStyle>> toTextStyle(
    const CaptionStyle& style, double scale, std::optional<int64_t> colorOverride = std::nullopt);

}  // namespace tandrel
