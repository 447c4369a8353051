/*
 * Turns icon names into glyphs laid out with Pango and painted with Cairo, and builds an icon
 * widget and icon-only buttons on top of that. MaterialIcon::on_draw settles colour and position,
 * then hands over to drawMaterialIcon, which another widget can also call from its own draw
 * handler. The setters store a value and queue a redraw, so the change appears when GTK next draws
 * the widget. compactIconButton wraps a MaterialIcon in a flat button and sends it through
 * nameIconButton for its tooltip and accessible name.
 */
#include "controls/ui/material_icon.h"

#include <gtkmm.h>

#include <algorithm>
#include <string_view>

namespace tandrel {

namespace {

// Icons that point along the reading direction (arrows, chevrons): drawn
// mirrored in a right-to-left widget.
bool isDirectionalIcon(std::string_view name) {
  static constexpr std::string_view kDirectional[] = {"arrow_back",
                                                      "arrow_forward",
                                                      "arrow_back_ios",
                                                      "arrow_forward_ios",
                                                      "arrow_left",
                                                      "arrow_right",
                                                      "arrow_right_alt",
                                                      "chevron_left",
                                                      "chevron_right",
                                                      "navigate_before",
                                                      "navigate_next",
                                                      "keyboard_arrow_left",
                                                      "keyboard_arrow_right",
                                                      "first_page",
                                                      "last_page",
                                                      "east",
                                                      "west"};
  // The whole name has to match, which is why "arrow_back" and "arrow_back_ios" are separate
  // entries. A name missing from the list is drawn the same way in both directions.
  for (const auto directional : kDirectional) {
    if (directional == name) return true;
  }
  return false;
}

}  // namespace

void drawMaterialIcon(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const std::string& name, double size, double x, double y, const Rgba& color,
                      bool outlined) {
  if (name.empty() || size <= 0) return;
  auto layout = widget.create_pango_layout(name);
  Pango::FontDescription font("Material Icons");
  // Pango counts in units of 1/PANGO_SCALE, so a size of 18 becomes 18 * 1024 = 18432. An absolute
  // size keeps the glyph in step with the pixel square whatever the font resolution is.
  font.set_absolute_size(size * PANGO_SCALE);
  layout->set_font_description(font);
  // The font turns the name into one glyph through its ligatures; the
  // glyph's ink box is centred in the square.
  Pango::Rectangle ink;
  Pango::Rectangle logical;
  layout->get_pixel_extents(ink, logical);
  // Half the spare room goes before the glyph, and subtracting the rectangle's own offset cancels
  // any shift from the layout's origin. With size 24 and a logical width of 20 at offset 0, dx is
  // x + 2.
  const double dx = x + (size - logical.get_width()) / 2.0 - logical.get_x();
  const double dy = y + (size - logical.get_height()) / 2.0 - logical.get_y();
  cr->save();
  // Right to left, an arrow points the way the reading goes: mirrored about
  // the square's middle.
  if (widget.get_direction() == Gtk::TEXT_DIR_RTL && isDirectionalIcon(name)) {
    // Together the two calls send a point p to 2 * x + size - p: with x = 10 and size = 20, 10
    // becomes 30 and 30 becomes 10. They must come before move_to, which places the glyph through
    // the current transform.
    cr->translate(2 * x + size, 0);
    cr->scale(-1, 1);
  }
  cr->set_source_rgba(color.r, color.g, color.b, color.a);
  cr->move_to(dx, dy);
  if (outlined) {
    layout->add_to_cairo_context(cr);
    // The contour thickens with the icon but stays at least 1 wide: size 28 gives 2, and sizes up
    // to 14 give 1.
    cr->set_line_width(std::max(1.0, size / 14.0));
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
  } else {
    layout->show_in_cairo_context(cr);
  }
  cr->restore();
}

void nameIconButton(Gtk::Widget& button, const std::string& label) {
  // Rows updated on every commit name their buttons again: only a new name
  // costs anything. Bytes compared, as in ValueEntry::showText.
  if (!button.get_has_tooltip() || button.get_tooltip_text().raw() != label) {
    button.set_tooltip_text(label);
  }
  const auto accessible = button.get_accessible();
  if (accessible->get_name().raw() != label) accessible->set_name(label);
  button.get_style_context()->add_class("icon-button");
}

Gtk::Button* compactIconButton(const std::string& name, const std::string& icon,
                               const std::string& label) {
  // The button is managed, so the container it is added to takes ownership; the caller has to add
  // it to one.
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("compact-icon-button");
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 18));
  nameIconButton(*button, label);
  return button;
}

MaterialIcon::MaterialIcon(std::string name, int size, std::optional<Rgba> color)
    : name_(std::move(name)), size_(size), color_(color) {
  set_size_request(size, size);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
}

void MaterialIcon::setName(std::string name) {
  if (name == name_) return;
  name_ = std::move(name);
  queue_draw();
}

void MaterialIcon::setColor(std::optional<Rgba> color) {
  // Passing nullopt hands the colour back to the widget's style.
  color_ = color;
  queue_draw();
}

void MaterialIcon::setOutlined(bool outlined) {
  if (outlined == outlined_) return;
  outlined_ = outlined;
  queue_draw();
}

bool MaterialIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Rgba color;
  if (color_) {
    color = *color_;
  } else {
    // Read at each draw for the current state flags, so a changed state or theme shows without a
    // call to setColor.
    const auto fg = get_style_context()->get_color(get_state_flags());
    color = {fg.get_red(), fg.get_green(), fg.get_blue(), fg.get_alpha()};
  }
  const double x = (get_allocated_width() - size_) / 2.0;
  const double y = (get_allocated_height() - size_) / 2.0;
  drawMaterialIcon(cr, *this, name_, size_, x, y, color, outlined_);
  return true;
}

}  // namespace tandrel
