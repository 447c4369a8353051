#pragma once

#include <array>

namespace tandrel {

// A colour with components in 0..1.
struct Rgba {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  constexpr Rgba withOpacity(double opacity) const { return {r, g, b, opacity}; }
  // The colour moved the given fraction of the way towards white.
  constexpr Rgba mixedTowardsWhite(double fraction) const {
    return {r + (1 - r) * fraction, g + (1 - g) * fraction, b + (1 - b) * fraction, a};
  }
  bool operator==(const Rgba&) const = default;
};

constexpr Rgba rgbHex(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1};
}

inline constexpr Rgba kBrandAccent = rgbHex(0xFF4D6D);
// The brand gradient runs from the top-left to the bottom-right corner
// through these stops, evenly spaced and clamped at the ends.
inline constexpr std::array<Rgba, 3> kBrandGradient{rgbHex(0xFF4D6D), rgbHex(0xFF7A59),
                                                    rgbHex(0xFFB020)};
inline constexpr Rgba kTileBase = rgbHex(0x1D1D22);
inline constexpr Rgba kBaseBackground = rgbHex(0x0E0E11);
// The theme's secondary colour: the default of status badges.
inline constexpr Rgba kSecondaryColor = rgbHex(0xA0A0AB);
inline constexpr Rgba kErrorColor = rgbHex(0xE5484D);
inline constexpr Rgba kWhite = rgbHex(0xFFFFFF);

}  // namespace tandrel
