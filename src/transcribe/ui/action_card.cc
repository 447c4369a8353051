/*
 * Builds the card's widget tree once, in the constructor: a row of icon, text column and trailing
 * widget, with the optional bottom widget packed under it. The card keeps no pointers to its
 * parts, so a caller that wants to change the trailing or bottom widget later must hold on to it.
 */
#include "transcribe/ui/action_card.h"

#include <gtkmm/label.h>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"

namespace tandrel {

ActionCard::ActionCard(const std::string& icon, const std::string& title,
                       const std::string& subtitle, Gtk::Widget& trailing, Gtk::Widget* bottom)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  get_style_context()->add_class("action-card");
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->pack_start(*Gtk::manage(new MaterialIcon(icon, 24, kBrandAccent)), Gtk::PACK_SHRINK);

  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->get_style_context()->add_class("title-small");
  auto* subtitleLabel = Gtk::manage(new Gtk::Label(subtitle));
  subtitleLabel->get_style_context()->add_class("body-small");
  for (auto* label : {titleLabel, subtitleLabel}) {
    label->set_xalign(0);
    label->set_line_wrap(true);
    texts->pack_start(*label, Gtk::PACK_SHRINK);
  }
  // The text column is the only part that expands, which pushes the trailing widget to the end of
  // the row.
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  trailing.set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(trailing, Gtk::PACK_SHRINK);
  pack_start(*row, Gtk::PACK_SHRINK);
  if (bottom) pack_start(*bottom, Gtk::PACK_SHRINK);
}

}  // namespace tandrel
