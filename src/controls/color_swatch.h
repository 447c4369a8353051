#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

class AppLocalizations;

// A colour as a 32-bit ARGB integer (alpha in the top byte).
using ArgbColor = std::uint32_t;

// The colours offered by the swatch picker, in order.
inline constexpr std::array<ArgbColor, 14> swatchPalette{
    0xFFFFFFFF, 0xFF000000, 0xFF8E8E93, 0xFFFFD60A, 0xFFFF9F0A, 0xFFFF4D6D, 0xFFD7263D,
    0xFFAF52DE, 0xFF3DA5F4, 0xFF34C759, 0xFF00C7BE, 0xFF5E3A1E, 0xCC000000, 0x99FFFFFF,
};

// "#RRGGBB", followed by " <alpha>%" when the colour is translucent; the
// catalogue's word for none when there is no colour.
std::string colorSwatchLabel(std::optional<ArgbColor> color, const AppLocalizations& texts);

}  // namespace tandrel
