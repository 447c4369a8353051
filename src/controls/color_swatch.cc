/*
 * Builds the text of a colour swatch from a packed ARGB value: 0xCC000000 gives "#000000 80%", as
 * 204 of 255 is 80%.
 */
#include "controls/color_swatch.h"

#include <fmt/format.h>

#include <cmath>

#include "l10n/app_localizations.h"

namespace tandrel {

std::string colorSwatchLabel(std::optional<ArgbColor> color, const AppLocalizations& texts) {
  if (!color) return texts.none();
  std::string label = fmt::format("#{:06X}", *color & 0xFFFFFFu);
  const unsigned alpha = *color >> 24;
  if (alpha < 255) label += fmt::format(" {}%", std::lround(alpha * 100.0 / 255));
  return label;
}

}  // namespace tandrel
