/*
 * Small building blocks for the schedule widgets: platform colours, a dot that paints itself in
 * one colour, the locale for dates, and a button with an icon beside its text.
 */
#include "account/ui/schedule_widgets.h"

#include <gtkmm.h>

#include <numbers>

#include "controls/ui/material_icon.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/language_code.h"

namespace tandrel {

Rgba schedulePlatformRgba(SchedulePlatform platform) {
  return rgbHex(schedulePlatformColor(platform));
}

ColorDot::ColorDot(Rgba color, int size) : color_(color) {
  set_size_request(size, size);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
}

void ColorDot::setColor(Rgba color) {
  // An unchanged colour returns early, so callers can set it on each update without causing a
  // redraw.
  if (color == color_) return;
  color_ = color;
  queue_draw();
}

bool ColorDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // The smaller side sets the radius, so the disc stays round and inside the area: 10 by 8 pixels
  // gives a radius of 4 around the point 5, 4.
  cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * std::numbers::pi);
  cr->set_source_rgba(color_.r, color_.g, color_.b, color_.a);
  cr->fill();
  return true;
}

std::string scheduleDateLocale(const Gtk::Widget& context) {
  return dateLocaleOf(AppLocalizations::of(context).localeName());
}

std::string scheduleDateLocale() { return dateLocaleOf(currentTexts().localeName()); }

Gtk::Button* iconLabelButton(const std::string& icon, const std::string& label) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16), Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*row);
  return button;
}

}  // namespace tandrel
