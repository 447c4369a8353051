#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "controls/brand_colors.h"

namespace Cairo {
class Context;
}
namespace Gtk {
class Button;
}

namespace tandrel {

// Draws the icon of the Material Design icon font named by its ligature
// ("error_outline", "play_arrow", ...) in a size × size square with its top
// left at (x, y), in the given colour.
// Outlined draws only the glyph's contours, for the not-selected form of an
// icon that has a filled selected form.
void drawMaterialIcon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const std::string& name, double size, double x, double y, const Rgba& color,
                      bool outlined = false);

// Names a button that shows only an icon: the tooltip and the name that
// screen readers announce are the label, a text of the catalogue.
void nameIconButton(Gtk::Widget& button, const std::string& label);

// A flat, compact button of one 18 px icon, named by its label (a text of
// the catalogue) and given the widget name.
Gtk::Button* compactIconButton(const std::string& name, const std::string& icon,
                               const std::string& label);

// One icon of the font as a widget of size × size pixels. Without a colour it
// takes the foreground colour of its style (so CSS colours it).
class MaterialIcon : public Gtk::DrawingArea {
 public:
  MaterialIcon(std::string name, int size, std::optional<Rgba> color = std::nullopt);

  void setName(std::string name);
  const std::string& name() const { return name_; }
  void setOutlined(bool outlined);
  void setColor(std::optional<Rgba> color);
  bool outlined() const { return outlined_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string name_;
  int size_;
  std::optional<Rgba> color_;
  bool outlined_ = false;
};

}  // namespace tandrel
