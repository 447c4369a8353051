#pragma once

// The one spacing scale of the screens, in logical pixels: gaps between
// controls, paddings inside cards and margins of blocks take these values.
namespace tandrel::spacing {

inline constexpr int kXs = 4;
inline constexpr int kS = 8;
inline constexpr int kM = 12;
inline constexpr int kL = 16;
inline constexpr int kXl = 20;
inline constexpr int kXxl = 24;

}  // namespace tandrel::spacing
