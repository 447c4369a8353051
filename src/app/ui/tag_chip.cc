/*
 * Defines a chip as a pill with fixed measures; the constructor takes them from tagChipStyle(), so
 * a number changed there reaches the chips and whatever else draws with that style.
 */
#include "app/ui/tag_chip.h"

namespace tandrel {

PillStyle tagChipStyle() {
  return PillStyle{.radius = 20,
                   .paddingX = 10,
                   .paddingY = 5,
                   .fillOpacity = 0.16,
                   .outlineOpacity = 0.5,
                   .iconSize = 13,
                   .iconGap = 5,
                   .fontSize = 11.5,
                   .fontWeight = 700,
                   .textTowardsWhite = 0.35};
}

TagChip::TagChip(std::string label, Rgba color, std::optional<std::string> icon)
    : PillView(std::move(label), color, std::move(icon), tagChipStyle()) {}

}  // namespace tandrel
