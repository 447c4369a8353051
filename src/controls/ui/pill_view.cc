/*
 * Measures and paints a small rounded pill with text and an optional leading icon. measurePill and
 * drawPill are free functions, so another widget can paint pills inside its own area; PillView
 * uses the first for its size requests and the second in on_draw. Both get their text from
 * pillLayout and their width from contentWidth, which keeps the measured size and the drawn
 * content in agreement.
 */
#include "controls/ui/pill_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"

namespace tandrel {

namespace {

Glib::RefPtr<Pango::Layout> pillLayout(Gtk::Widget& widget, const std::string& text,
                                       const PillStyle& style) {
  return styledLayout(widget, text, style.fontSize, style.fontWeight);
}

// The gap counts only along with an icon: with iconSize 14, iconGap 4 and text 40 wide the content
// is 58, and without the icon it is 40.
double contentWidth(int textWidth, bool hasIcon, const PillStyle& style) {
  return (hasIcon ? style.iconSize + style.iconGap : 0) + textWidth;
}

}  // namespace

PillSize measurePill(Gtk::Widget& widget, const std::string& text, bool hasIcon,
                     const PillStyle& style) {
  int textWidth = 0;
  int textHeight = 0;
  pillLayout(widget, text, style)->get_pixel_size(textWidth, textHeight);
  const double content = std::max<double>(textHeight, hasIcon ? style.iconSize : 0);
  // Rounded up to whole pixels, so the casts to int in PillView lose nothing and the text is not
  // squeezed.
  return {std::ceil(contentWidth(textWidth, hasIcon, style) + 2 * style.paddingX),
          std::ceil(content + 2 * style.paddingY)};
}

void drawPill(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, double x, double y,
              PillSize size, const std::string& text, const Rgba& color,
              const std::optional<std::string>& icon, const PillStyle& style) {
  const double width = size.width;
  const double height = size.height;
  // Half the height is the largest radius that fits, so a large style.radius gives fully round
  // ends.
  const double radius = std::min(style.radius, height / 2);

  cr->save();
  // The half-pixel inset centres the 1 px outline on pixel middles and keeps it inside the box: at
  // x = 0 and width 50 the path runs from 0.5 to 49.5.
  roundedRectPath(cr, x + 0.5, y + 0.5, width - 1, height - 1, radius);
  const Rgba fill = color.withOpacity(style.fillOpacity);
  cr->set_source_rgba(fill.r, fill.g, fill.b, fill.a);
  if (style.outlineOpacity) {
    // Keeps the path, which the stroke below needs; a plain fill would clear it.
    cr->fill_preserve();
    const Rgba line = color.withOpacity(*style.outlineOpacity);
    cr->set_source_rgba(line.r, line.g, line.b, line.a);
    cr->set_line_width(1);
    cr->stroke();
  } else {
    cr->fill();
  }

  // The icon leads: on the left, or on the right in right-to-left text.
  const bool rtl = widget.get_direction() == Gtk::TEXT_DIR_RTL;
  auto layout = pillLayout(widget, text, style);
  int textWidth = 0;
  int textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  const double start = x + (width - contentWidth(textWidth, icon.has_value(), style)) / 2;
  double textX = start;
  if (icon) {
    // Right to left, the text stays at start and the icon follows it after the gap; otherwise the
    // icon takes start and the text moves along.
    const double iconX = rtl ? start + textWidth + style.iconGap : start;
    drawMaterialIcon(cr, widget, *icon, style.iconSize, iconX, y + (height - style.iconSize) / 2,
                     color);
    if (!rtl) textX += style.iconSize + style.iconGap;
  }
  const Rgba ink = color.mixedTowardsWhite(style.textTowardsWhite);
  cr->set_source_rgba(ink.r, ink.g, ink.b, ink.a);
  cr->move_to(textX, y + (height - textHeight) / 2);
  layout->show_in_cairo_context(cr);
  cr->restore();
}

PillView::PillView(std::string text, Rgba color, std::optional<std::string> icon, PillStyle style)
    : text_(std::move(text)), color_(color), icon_(std::move(icon)), style_(style) {
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

void PillView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // The size request methods are const, but measurePill takes a non-const widget to create its
  // layout.
  auto& self = const_cast<PillView&>(*this);
  minimum = natural = static_cast<int>(measurePill(self, text_, icon_.has_value(), style_).width);
}

void PillView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  auto& self = const_cast<PillView&>(*this);
  minimum = natural = static_cast<int>(measurePill(self, text_, icon_.has_value(), style_).height);
}

void PillView::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  // A new style can bring another font and so another text size, which calls for a new size
  // request and not just a redraw.
  queue_resize();
}

bool PillView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  drawPill(cr, *this, 0, 0, {double(get_allocated_width()), double(get_allocated_height())}, text_,
           color_, icon_, style_);
  return true;
}

}  // namespace tandrel
