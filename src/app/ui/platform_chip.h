#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

#include "controls/brand_colors.h"

namespace tandrel {

// A platform of the start-up orbit: its label, its colour and either a
// Material icon or a letter shown in the coloured disc.
struct PlatformChipSpec {
  std::string label;
  Rgba color;
  std::string icon;
  std::string letter;
};

inline constexpr double kPlatformChipWidth = 104;
inline constexpr double kPlatformChipHeight = 32;

// Draws the chip centred on (cx, cy): chip fill with corners of 20, outlined
// in white at 8 % (in the chip's colour when active); a 20 px disc in the
// colour holding the icon or letter in black at 87 %, a gap of 6 and the
// white label. The widget gives the fonts.
void drawPlatformChip(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, double cx,
                      double cy, const PlatformChipSpec& chip, bool active);

// The chip as a widget of its own size.
class PlatformChip : public Gtk::DrawingArea {
 public:
  PlatformChip(PlatformChipSpec chip, bool active = false);
  void setActive(bool active);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  PlatformChipSpec chip_;
  bool active_;
};

}  // namespace tandrel
