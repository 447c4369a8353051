/*
 * Draws a translucent rounded pill behind a language icon and a LanguageDropdown. The dropdown
 * receives the callback and does the reporting; the chip itself only lays out and paints.
 */
#include "app/ui/language_chip.h"

#include <gtkmm/box.h>

#include "app/ui/language_dropdown.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"

namespace tandrel {

LanguageChip::LanguageChip(const std::string& code,
                           std::function<void(const std::string&)> onChanged) {
  set_name("language-chip");
  set_app_paintable(true);
  set_visible_window(false);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->set_margin_start(12);
  row->set_margin_end(6);
  auto* icon = Gtk::make_managed<MaterialIcon>("language", 16, kWhite.withOpacity(0.7));
  icon->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  dropdown_ = Gtk::make_managed<LanguageDropdown>(code, std::move(onChanged));
  dropdown_->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*dropdown_, Gtk::PACK_SHRINK);
  add(*row);
}

// The pill is painted before the base class draws the children, so the icon and dropdown lie on
// top of it; the other order would tint them with the translucent white.
bool LanguageChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), 20);
  cr->set_source_rgba(1, 1, 1, 0.08);
  cr->fill();
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace tandrel
