/*
 * Shows a button with an icon, a text and an arrow, which opens a menu of its stored options and
 * reports the chosen place through a callback. setOptions only stores the entries and changes the
 * button's text; the menu is built from them at each opening. A choice changes neither the stored
 * place nor the text: that takes another call of setOptions.
 */
#include "clipper/ui/option_chooser.h"

#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>

#include "controls/ui/material_icon.h"

namespace tandrel {

OptionChip::OptionChip(const std::string& icon, const std::string& tooltip) {
  get_style_context()->add_class("option-chip");
  set_tooltip_text(tooltip);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  box->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16, Rgba{1.0, 0.302, 0.427, 1.0}),
                  Gtk::PACK_SHRINK);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_max_width_chars(18);
  label_.get_style_context()->add_class("option-chip-label");
  box->pack_start(label_, Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<MaterialIcon>("arrow_drop_down", 18), Gtk::PACK_SHRINK);
  add(*box);
}

OptionChip::~OptionChip() = default;

void OptionChip::setOptions(std::vector<std::string> labels, std::size_t current,
                            const std::string& currentLabel) {
  labels_ = std::move(labels);
  current_ = current;
  currentLabel_ = currentLabel;
  label_.set_text(currentLabel);
}

void OptionChip::on_clicked() { openMenu(); }

bool OptionChip::on_key_press_event(GdkEventKey* event) {
  // Handled here because GTK would otherwise use Down to move the focus to another widget.
  if (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down) {
    openMenu();
    return true;
  }
  return Gtk::Button::on_key_press_event(event);
}

void OptionChip::openMenu() {
  menu_ = std::make_unique<Gtk::Menu>();
  menu_->attach_to_widget(*this);
  Gtk::MenuItem* ticked = nullptr;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    auto* item = Gtk::make_managed<Gtk::CheckMenuItem>(labels_[i]);
    item->set_draw_as_radio(true);
    // Set before the handler is connected: set_active emits activate when it changes the state, so
    // opening the menu would otherwise report the current option as chosen.
    item->set_active(i == current_);
    item->set_size_request(-1, 48);
    // Choosing never rebuilds the menu: it is replaced only by the next
    // opening.
    item->signal_activate().connect([this, i] {
      if (onSelected_) onSelected_(i);
    });
    if (i == current_) ticked = item;
    menu_->append(*item);
  }
  menu_->show_all();
  menu_->popup_at_widget(this, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  // Without a match, as with an empty list, no entry is highlighted.
  if (ticked) menu_->select_item(*ticked);
}

}  // namespace tandrel
