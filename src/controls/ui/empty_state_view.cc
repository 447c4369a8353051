/*
 * Stacks an icon, a title, a message and an optional action in a centred column. The message label
 * is also the only store of the message: setMessage writes to it and message() reads it back.
 */
#include "controls/ui/empty_state_view.h"

#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"

namespace tandrel {

EmptyStateView::EmptyStateView(const std::string& icon, const std::string& title,
                               const std::string& message, Gtk::Widget* action)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  get_style_context()->add_class("empty-state");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_border_width(24);
  auto* iconView = Gtk::manage(new MaterialIcon(icon, 48));
  iconView->get_style_context()->add_class("empty-state-icon");
  pack_start(*iconView, Gtk::PACK_SHRINK);
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->get_style_context()->add_class("empty-state-title");
  pack_start(*titleLabel, Gtk::PACK_SHRINK);
  auto* messageLabel = Gtk::manage(new Gtk::Label(message));
  messageLabel->get_style_context()->add_class("empty-state-message");
  messageLabel->set_line_wrap(true);
  // Caps the natural width at about 60 characters, so a long message wraps instead of stretching
  // the column.
  messageLabel->set_max_width_chars(60);
  messageLabel->set_justify(Gtk::JUSTIFY_CENTER);
  messageLabel->set_selectable(true);
  pack_start(*messageLabel, Gtk::PACK_SHRINK);
  // Not an owning pointer: the label is managed and lives as long as the box holds it.
  message_ = messageLabel;
  // Without an action the column ends at the message.
  if (action) {
    action->set_halign(Gtk::ALIGN_CENTER);
    action->set_margin_top(8);
    pack_start(*action, Gtk::PACK_SHRINK);
  }
}

void EmptyStateView::setMessage(const std::string& message) { message_->set_text(message); }

std::string EmptyStateView::message() const { return message_->get_text(); }

}  // namespace tandrel
