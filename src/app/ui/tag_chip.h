#pragma once

#include <optional>
#include <string>

#include "controls/ui/pill_view.h"

namespace tandrel {

// How a tag chip looks; illustrations draw tag chips with it through drawPill.
PillStyle tagChipStyle();

// A rounded chip filled with the colour at 16 % and outlined at 50 %: the
// optional icon (13 px, in the colour), then the label at 11.5 px, weight
// 700, in the colour mixed 35 % towards white.
class TagChip : public PillView {
 public:
  TagChip(std::string label, Rgba color, std::optional<std::string> icon = std::nullopt);
};

}  // namespace tandrel
