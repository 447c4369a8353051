/*
 * Builds a tab with its icon above its label and sends each change of look through setSelected,
 * the first one included. A click only runs the given action; the selection does not change until
 * setSelected is called from outside.
 */
#include "controls/ui/library_tab_button.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "controls/ui/tile_label.h"
#include "core/main_loop.h"

namespace tandrel {

LibraryTabButton::LibraryTabButton(const std::string& icon, const std::string& label, bool selected,
                                   int width, std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
  get_style_context()->add_class("library-tab-button");
  set_relief(Gtk::RELIEF_NONE);
  set_size_request(width, -1);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  icon_ = Gtk::make_managed<MaterialIcon>(icon, 20, kSecondaryColor);
  column->pack_start(*icon_, Gtk::PACK_SHRINK);
  label_ = makeTileLabel(label);
  column->pack_start(*label_, Gtk::PACK_SHRINK);
  add(*column);
  // setSelected returns early when the state is unchanged, so the field first takes the opposite
  // value. For a tab built unselected it is briefly true, and the call below then applies the
  // muted colours.
  selected_ = !selected;
  setSelected(selected);
  signal_clicked().connect([this] {
    runGuarded([this] {
      if (onTap_) onTap_();
    });
  });
}

void LibraryTabButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  const auto color = selected ? kBrandAccent : kSecondaryColor;
  icon_->setColor(color);
  styleLabel(*label_, {.size = 10.5, .weight = 500, .color = color});
  if (selected) {
    get_style_context()->add_class("selected");
  } else {
    get_style_context()->remove_class("selected");
  }
}

}  // namespace tandrel
