/*
 * Translates pixel-based text styles into Pango terms, as attributes for labels and as a ready
 * layout for Cairo drawing.
 */
#include "controls/ui/text_style.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

namespace tandrel {
namespace {

// Maps 0..1 to Pango's 16-bit range, so 0.5 becomes 32768. Values outside 0..1 do not fit the
// result type.
guint16 channel(double value) { return static_cast<guint16>(std::lround(value * 0xFFFF)); }

}  // namespace

void styleLabel(Gtk::Label& label, const TextStyle& style) {
  Pango::AttrList attributes;
  Pango::FontDescription font;
  // An absolute size is in device units and ignores the font resolution; 13 px is passed as 13 *
  // 1024 = 13312.
  font.set_absolute_size(style.size * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(style.weight));
  auto fontAttr = Pango::Attribute::create_attr_font_desc(font);
  attributes.insert(fontAttr);
  if (style.color) {
    auto color = Pango::Attribute::create_attr_foreground(
        channel(style.color->r), channel(style.color->g), channel(style.color->b));
    attributes.insert(color);
    // Pango's foreground attribute carries no alpha, so translucency needs its own attribute. The
    // false argument takes over the new C attribute without copying it.
    if (style.color->a < 1) {
      auto alpha =
          Pango::Attribute(pango_attr_foreground_alpha_new(channel(style.color->a)), false);
      attributes.insert(alpha);
    }
  }
  if (style.tabularDigits) {
    auto digits = Pango::Attribute(pango_attr_font_features_new("tnum"), false);
    attributes.insert(digits);
  }
  // Replaces the label's whole attribute list, so nothing of an earlier style remains.
  label.set_attributes(attributes);
}

Glib::RefPtr<Pango::Layout> styledLayout(Gtk::Widget& widget, const std::string& text, double size,
                                         int weight) {
  auto layout = widget.create_pango_layout(text);
  // Starts from the widget's own font to keep its family, then overrides size and weight.
  Pango::FontDescription font = widget.get_style_context()->get_font();
  font.set_absolute_size(size * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(weight));
  layout->set_font_description(font);
  return layout;
}

}  // namespace tandrel
