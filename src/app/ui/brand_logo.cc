/*
 * Builds two small logo widgets around the same mark image: a row with an optional wordmark beside
 * it, and a fixed-size tile. The children are managed, so the boxes they are packed into own them.
 * The wordmark is a single label whose size, spacing and colours come from Pango attributes.
 */
#include "app/ui/brand_logo.h"

#include <gtkmm.h>

#include <cmath>

#include "app/ui/logo_mark_image.h"

namespace tandrel {
namespace {

// The wordmark's two runs; the split is ours to choose.
constexpr const char* kWordmarkWhite = "Quor";
constexpr const char* kWordmarkAccent = "vel";

}  // namespace

// The box spacing is the gap before the wordmark: size 32 gives 9.6, rounded to 10. With the mark
// alone there is no second child, so no gap appears.
BrandLogo::BrandLogo(int size, bool showWordmark)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, static_cast<int>(std::lround(0.3 * size))) {
  get_style_context()->add_class("brand-logo");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  pack_start(*Gtk::manage(logoMarkImage(size)), Gtk::PACK_SHRINK);
  if (!showWordmark) return;

  const double fontPx = 0.62 * size;
  auto* wordmark = Gtk::manage(new Gtk::Label());
  auto attributes = Pango::AttrList();
  auto font = Pango::FontDescription();
  // An absolute size is in pixels, not points, so the text keeps its proportion to the mark
  // whatever the font resolution. Size 32 gives 19.84 pixels.
  font.set_absolute_size(fontPx * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(800));
  auto fontAttr = Pango::Attribute::create_attr_font_desc(font);
  attributes.insert(fontAttr);
  // Letter spacing −0.5 px, in Pango units.
  auto spacing = Pango::Attribute::create_attr_letter_spacing(-PANGO_SCALE / 2);
  attributes.insert(spacing);
  // Line height 1.0: the line is exactly as high as the font size.
  auto lineHeight = Pango::Attribute(
      pango_attr_line_height_new_absolute(static_cast<int>(fontPx * PANGO_SCALE)), false);
  attributes.insert(lineHeight);
  const std::string text = std::string(kWordmarkWhite) + kWordmarkAccent;
  auto white = Pango::Attribute::create_attr_foreground(0xFFFF, 0xFFFF, 0xFFFF);
  // Indices count bytes and the end is exclusive: white covers 0 to 4 and the accent 4 to 7. The
  // attributes above set no range and so apply to the whole text.
  white.set_start_index(0);
  white.set_end_index(std::string(kWordmarkWhite).size());
  attributes.insert(white);
  // Channels have 16 bits here, so each 8-bit value is written twice: 0x4D becomes 0x4D4D.
  auto accent = Pango::Attribute::create_attr_foreground(0xFFFF, 0x4D4D, 0x6D6D);
  accent.set_start_index(std::string(kWordmarkWhite).size());
  accent.set_end_index(text.size());
  attributes.insert(accent);
  wordmark->set_text(text);
  wordmark->set_attributes(attributes);
  wordmark->set_single_line_mode(true);
  wordmark->set_valign(Gtk::ALIGN_CENTER);
  wordmark->get_style_context()->add_class("brand-wordmark");
  pack_start(*wordmark, Gtk::PACK_SHRINK);
}

BrandTile::BrandTile() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  // The tile's surface, border and glow are in the theme (.brand-tile): the
  // border takes 1 of the 7 inset pixels.
  constexpr int kTile = 50;
  constexpr int kInset = 7;
  get_style_context()->add_class("brand-tile");
  set_size_request(kTile, kTile);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  // The image gets 50 - 2 × 7 = 36 pixels. With margins of 6 and a border of 1 on both sides, that
  // adds up to 50 again.
  auto* image = Gtk::manage(logoMarkImage(kTile - 2 * kInset));
  image->set_margin_start(kInset - 1);
  image->set_margin_end(kInset - 1);
  image->set_margin_top(kInset - 1);
  image->set_margin_bottom(kInset - 1);
  pack_start(*image, Gtk::PACK_SHRINK);
}

}  // namespace tandrel
