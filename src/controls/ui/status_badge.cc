/*
 * Supplies two small presets: a badge that fixes the measures of the pill it derives from, and a
 * row that packs such badges for key labels.
 */
#include "controls/ui/status_badge.h"

#include <algorithm>

namespace tandrel {

StatusBadge::StatusBadge(std::string text, std::optional<Rgba> color,
                         std::optional<std::string> icon)
    : PillView(std::move(text), color.value_or(kSecondaryColor), std::move(icon),
               PillStyle{.radius = 20,
                         .paddingX = 8,
                         .paddingY = 3,
                         .fillOpacity = 0.15,
                         .outlineOpacity = std::nullopt,
                         .iconSize = 12,
                         .iconGap = 4,
                         .fontSize = 11,
                         .fontWeight = 600,
                         .textTowardsWhite = 0}) {}

KeyChipRow::KeyChipRow(const std::vector<std::string>& keys)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
  // Start and centre alignment keep a larger parent from stretching the row.
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  // Five labels give the first three badges, one label gives one, and an empty list leaves an
  // empty row.
  const auto shown = std::min(keys.size(), kMaxKeys);
  for (std::size_t i = 0; i < shown; ++i) {
    pack_start(*Gtk::manage(new StatusBadge(keys[i])), Gtk::PACK_SHRINK);
  }
}

}  // namespace tandrel
