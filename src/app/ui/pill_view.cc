/*
 * Draws a rounded pill with a text and an optional leading icon, and asks for just the room they
 * need. Measuring and drawing build the text through the same layout helper and share one content
 * width, so the requested size matches what is painted. The font comes partly from the style
 * context, so a style update queues a resize.
 */
#include "app/ui/pill_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include "app/ui/material_icon.h"
#include "app/ui/rounded_rect.h"

namespace tandrel {

PillView::PillView(std::string text, Rgba color, std::optional<std::string> icon, PillStyle style)
    : text_(std::move(text)), color_(color), icon_(std::move(icon)), style_(style) {
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

Glib::RefPtr<Pango::Layout> PillView::makeLayout() const {
  auto layout = const_cast<PillView*>(this)->create_pango_layout(text_);
  // Only size and weight are replaced in the context's font. The size is absolute, so a fontSize
  // of 12 gives 12 pixels whatever the font resolution.
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_absolute_size(style_.fontSize * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(style_.fontWeight));
  layout->set_font_description(font);
  return layout;
}

double PillView::contentWidth() const {
  int textWidth = 0;
  int textHeight = 0;
  makeLayout()->get_pixel_size(textWidth, textHeight);
  const double icon = icon_ ? style_.iconSize + style_.iconGap : 0;
  return icon + textWidth;
}

void PillView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Rounding up keeps the content from being cut: text 40, icon 14, gap 4 and a padding of 8.25 on
  // both sides make 74.5, so the pill asks for 75.
  minimum = natural = static_cast<int>(std::ceil(contentWidth() + 2 * style_.paddingX));
}

void PillView::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int textWidth = 0;
  int textHeight = 0;
  makeLayout()->get_pixel_size(textWidth, textHeight);
  const double content = std::max<double>(textHeight, icon_ ? style_.iconSize : 0);
  minimum = natural = static_cast<int>(std::ceil(content + 2 * style_.paddingY));
}

void PillView::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  queue_resize();
}

bool PillView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // Half the height is the largest radius that fits: 999 on a height of 24 becomes 12.
  const double radius = std::min(style_.radius, height / 2);

  // The half-pixel inset puts the one-pixel outline on whole pixels instead of blurring it over
  // two.
  roundedRectPath(cr, 0.5, 0.5, width - 1, height - 1, radius);
  const Rgba fill = color_.withOpacity(style_.fillOpacity);
  cr->set_source_rgba(fill.r, fill.g, fill.b, fill.a);
  if (style_.outlineOpacity) {
    cr->fill_preserve();
    const Rgba line = color_.withOpacity(*style_.outlineOpacity);
    cr->set_source_rgba(line.r, line.g, line.b, line.a);
    cr->set_line_width(1);
    cr->stroke();
  } else {
    cr->fill();
  }

  // The icon leads: on the left, or on the right in right-to-left text.
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  const double start = (width - contentWidth()) / 2;
  auto layout = makeLayout();
  int textWidth = 0;
  int textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  double textX = start;
  if (icon_) {
    const double iconX = rtl ? start + textWidth + style_.iconGap : start;
    drawMaterialIcon(cr, *this, *icon_, style_.iconSize, iconX, (height - style_.iconSize) / 2,
                     color_);
    if (!rtl) textX += style_.iconSize + style_.iconGap;
  }
  const Rgba text = color_.mixedTowardsWhite(style_.textTowardsWhite);
  cr->set_source_rgba(text.r, text.g, text.b, text.a);
  cr->move_to(textX, (height - textHeight) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace tandrel
