#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "controls/ui/pill_view.h"

namespace tandrel {

// A pill filled with the colour at 15 %: the optional icon at 12 px, then
// the text at 11 px, weight 600, both in the colour (default: the theme's
// secondary colour).
class StatusBadge : public PillView {
 public:
  explicit StatusBadge(std::string text, std::optional<Rgba> color = std::nullopt,
                       std::optional<std::string> icon = std::nullopt);
};

// The first three key labels as default-coloured badges in a row of minimal
// width.
class KeyChipRow : public Gtk::Box {
 public:
  static constexpr std::size_t kMaxKeys = 3;
  explicit KeyChipRow(const std::vector<std::string>& keys);
};

}  // namespace tandrel
