/*
 * Provides the building blocks of the account screens: a gradient for rings, two card containers,
 * an avatar and a label-value row. The containers only arrange children and name style classes,
 * while the avatar paints itself from its stored initials. Changing the initials or a row's value
 * updates the widget in place.
 */
#include "app/ui/account_cards.h"

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"

namespace tandrel {

// Spreads the colours evenly along the diagonal: three colours would sit at 0, 0.5 and 1. The
// division by the last index needs at least two colours in kBrandGradient.
Cairo::RefPtr<Cairo::LinearGradient> brandGradientPattern(double width, double height) {
  auto gradient = Cairo::LinearGradient::create(0, 0, width, height);
  const auto last = static_cast<double>(kBrandGradient.size() - 1);
  for (std::size_t i = 0; i < kBrandGradient.size(); ++i) {
    const Rgba& c = kBrandGradient[i];
    gradient->add_color_stop_rgba(static_cast<double>(i) / last, c.r, c.g, c.b, c.a);
  }
  return gradient;
}

AccountHeroCard::AccountHeroCard(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("account-hero-card");
  pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

// The alignments keep a larger parent from stretching the avatar beyond its requested size.
AccountAvatar::AccountAvatar(std::string initials) : initials_(std::move(initials)) {
  set_name("account-avatar");
  set_size_request(kSize, kSize);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
}

void AccountAvatar::setInitials(const std::string& initials) {
  if (initials == initials_) return;
  initials_ = initials;
  queue_draw();
}

bool AccountAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double size = std::min(get_allocated_width(), get_allocated_height());
  const double centre = size / 2;
  // The ring is what stays visible of a gradient disc once a smaller dark disc covers it, so the
  // order counts. At 76 px the radii are 38 and 35, leaving 3 px.
  cr->arc(centre, centre, centre, 0, 2 * G_PI);
  cr->set_source(brandGradientPattern(size, size));
  cr->fill();
  cr->arc(centre, centre, centre - 3, 0, 2 * G_PI);
  cr->set_source_rgb(kTileBase.r, kTileBase.g, kTileBase.b);
  cr->fill();
  if (!initials_.empty()) {
    auto layout = styledLayout(*this, initials_, 26, 800);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    // Text is drawn from its top left corner, so half its measured size is taken off the centre.
    cr->move_to(centre - width / 2.0, centre - height / 2.0);
    cr->set_source_rgb(1, 1, 1);
    layout->show_in_cairo_context(cr);
  }
  return true;
}

AccountSectionCard::AccountSectionCard(const std::string& icon, const std::string& title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
  get_style_context()->add_class("account-section-card");
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  // Adds to the box's spacing of 6, so the first row starts 14 px below the header and later rows
  // 6 px apart.
  header->set_margin_bottom(8);
  auto* badge = Gtk::make_managed<Gtk::Box>();
  badge->get_style_context()->add_class("account-section-badge");
  badge->set_valign(Gtk::ALIGN_CENTER);
  auto* glyph = Gtk::make_managed<MaterialIcon>(icon, 18, kBrandAccent);
  badge->pack_start(*glyph, Gtk::PACK_SHRINK);
  header->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_xalign(0);
  styleLabel(*heading, {.size = 15, .weight = 700, .color = kWhite});
  header->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*header, Gtk::PACK_SHRINK);
}

void AccountSectionCard::addRow(Gtk::Widget& row) { pack_start(row, Gtk::PACK_SHRINK); }

AccountInfoRow::AccountInfoRow(const std::string& label, const std::string& value,
                               std::optional<Rgba> valueColor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), label_(label) {
  get_style_context()->add_class("account-info-row");
  label_.set_xalign(0);
  label_.set_size_request(kLabelWidth, -1);
  label_.set_line_wrap(true);
  // Keeps the natural width small, so a long label wraps in its column instead of widening it and
  // pushing the value out of line with other rows.
  label_.set_max_width_chars(1);
  styleLabel(label_, {.size = 13, .weight = 400, .color = kSecondaryColor});
  pack_start(label_, Gtk::PACK_SHRINK);
  value_.set_xalign(0);
  value_.set_line_wrap(true);
  value_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  value_.set_selectable(true);
  pack_start(value_, Gtk::PACK_EXPAND_WIDGET);
  setValue(value, valueColor);
}

// The colour isn't remembered: a call without one goes back to white. After an empty value,
// value() returns the dash, not an empty string.
void AccountInfoRow::setValue(const std::string& value, std::optional<Rgba> valueColor) {
  value_.set_text(value.empty() ? "—" : value);
  styleLabel(value_, {.size = 13, .weight = 600, .color = valueColor.value_or(kWhite)});
}

}  // namespace tandrel
