#include "controls/ui/accent_button.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"

namespace tandrel {

AccentButton::AccentButton(const std::string& label, const std::string& icon,
                           std::function<void()> onPressed, bool primary, bool iconAfterLabel)
    : primary_(primary) {
  auto style = get_style_context();
  style->add_class("accent-button");
  style->add_class(primary ? "primary" : "secondary");

  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  content->set_halign(Gtk::ALIGN_CENTER);
  // No colour of its own: the icon takes the button's CSS colour.
  auto* iconView = Gtk::manage(new MaterialIcon(icon, 16));
  auto* text = Gtk::manage(new Gtk::Label(label));
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  text->set_single_line_mode(true);
  content->pack_start(iconAfterLabel ? static_cast<Gtk::Widget&>(*text) : *iconView,
                      Gtk::PACK_SHRINK);
  content->pack_start(iconAfterLabel ? static_cast<Gtk::Widget&>(*iconView) : *text,
                      Gtk::PACK_SHRINK);
  add(*content);

  if (onPressed) {
    signal_clicked().connect(std::move(onPressed));
  } else {
    style->add_class("inert");
    set_focus_on_click(false);
  }
}

}  // namespace tandrel
