/*
 * Assembles a button whose content is a row of icon, two lines of text and a chevron, and forwards
 * its clicked signal to the stored action. The child widgets are managed, so they live and die
 * with the tile.
 */
#include "controls/ui/option_tile.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"

namespace tandrel {

OptionTile::OptionTile(const std::string& icon, const std::string& title,
                       const std::string& subtitle, std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
  get_style_context()->add_class("option-tile");
  set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
  auto* leading = Gtk::manage(new MaterialIcon(icon, 28, kBrandAccent));
  leading->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*leading, Gtk::PACK_SHRINK);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  column->set_valign(Gtk::ALIGN_CENTER);
  auto line = [column](const std::string& text, const TextStyle& style) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Wraps at the width the row gives instead of asking for the whole line.
    label->set_max_width_chars(1);
    styleLabel(*label, style);
    column->pack_start(*label, Gtk::PACK_SHRINK);
  };
  line(title, {.size = 14, .weight = 600});
  line(subtitle, {.size = 12, .color = kSecondaryColor});
  // The text column takes the spare width, which pushes the chevron to the end of the row.
  row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  // Built without a colour, so it follows the button's foreground, and its name is one that is
  // mirrored in right-to-left widgets.
  auto* chevron = Gtk::manage(new MaterialIcon("chevron_right", 24));
  chevron->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*chevron, Gtk::PACK_SHRINK);
  add(*row);
  signal_clicked().connect([this] {
    runGuarded([this] {
      // Calling an empty std::function would throw, so a tile without an action ignores the click.
      if (onTap_) onTap_();
    });
  });
}

}  // namespace tandrel
