#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "controls/brand_colors.h"

namespace tandrel {

// How a pill looks: a rounded box filled with the colour at fillOpacity,
// optionally outlined, holding an optional icon, a gap and one line of text.
struct PillStyle {
  double radius = 20;
  double paddingX = 8;
  double paddingY = 3;
  double fillOpacity = 0.15;
  std::optional<double> outlineOpacity;
  double iconSize = 12;
  double iconGap = 4;
  double fontSize = 11;
  int fontWeight = 600;
  // How far the text colour is moved towards white.
  double textTowardsWhite = 0;
};

struct PillSize {
  double width = 0;
  double height = 0;
};

// The minimal size of a pill with this text in the widget's font.
PillSize measurePill(Gtk::Widget& widget, const std::string& text, bool hasIcon,
                     const PillStyle& style);

// Draws a pill into the box at (x, y) of the given size, its content centred;
// the widget gives the font and the text direction.
void drawPill(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, double x, double y,
              PillSize size, const std::string& text, const Rgba& color,
              const std::optional<std::string>& icon, const PillStyle& style);

// A pill of minimal width drawn with Cairo and Pango; the shape under
// StatusBadge and TagChip.
class PillView : public Gtk::DrawingArea {
 public:
  PillView(std::string text, Rgba color, std::optional<std::string> icon, PillStyle style);

  const std::string& text() const { return text_; }
  const Rgba& color() const { return color_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;

 private:
  std::string text_;
  Rgba color_;
  std::optional<std::string> icon_;
  PillStyle style_;
};

}  // namespace tandrel
