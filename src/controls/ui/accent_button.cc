/*
 * Builds a button from a managed icon and label packed side by side, and lets both be changed in
 * place later. The click action and the order of the two are settled in the constructor; only the
 * text and the icon can change afterwards.
 */
#include "controls/ui/accent_button.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"

namespace tandrel {

AccentButton::AccentButton(const std::string& label, const std::string& icon,
                           std::function<void()> onPressed, bool primary, bool iconAfterLabel)
    : primary_(primary),
      icon_(Gtk::manage(new MaterialIcon(icon, 16))),
      text_(Gtk::manage(new Gtk::Label(label))) {
  auto style = get_style_context();
  style->add_class("accent-button");
  style->add_class(primary ? "primary" : "secondary");

  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  content->set_halign(Gtk::ALIGN_CENTER);
  // No colour of its own: the icon takes the button's CSS colour.
  text_->set_ellipsize(Pango::ELLIPSIZE_END);
  text_->set_single_line_mode(true);
  // The casts give both branches the common type Gtk::Widget&, since an icon and a label have none
  // of their own.
  content->pack_start(iconAfterLabel ? static_cast<Gtk::Widget&>(*text_) : *icon_,
                      Gtk::PACK_SHRINK);
  content->pack_start(iconAfterLabel ? static_cast<Gtk::Widget&>(*icon_) : *text_,
                      Gtk::PACK_SHRINK);
  add(*content);
  // A button without an icon shows its label alone.
  icon_->set_no_show_all(icon.empty());

  if (onPressed) {
    signal_clicked().connect(std::move(onPressed));
  } else {
    style->add_class("inert");
    set_focus_on_click(false);
  }
}

void AccentButton::setLabel(const std::string& label) { text_->set_text(label); }

void AccentButton::setIcon(const std::string& icon) {
  icon_->setName(icon);
  // The flag keeps a later show_all() on a parent from revealing an empty icon; the next line
  // changes what is visible now.
  icon_->set_no_show_all(icon.empty());
  icon_->set_visible(!icon.empty());
}

std::string AccentButton::label() const { return text_->get_text(); }

const std::string& AccentButton::icon() const { return icon_->name(); }

}  // namespace tandrel
