/*
 * Lays out a heading whose title takes the free width and ends in an ellipsis when space is short,
 * while a trailing widget, if not null, keeps its own width.
 */
#include "app/ui/settings_section_title.h"

#include <gtkmm/label.h>

namespace tandrel {

SettingsSectionTitle::SettingsSectionTitle(const std::string& title, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  set_margin_top(20);
  set_margin_bottom(8);
  auto* label = Gtk::manage(new Gtk::Label(title));
  label->get_style_context()->add_class("title-medium");
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  if (trailing) pack_end(*trailing, Gtk::PACK_SHRINK);
}

}  // namespace tandrel
