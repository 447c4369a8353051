/*
 * Floats a message bar over a screen's content and finds the right screen for a message.
 * showMessageSnackBar looks up a host with nearest and passes the message to showMessage, which
 * fills the bar, reveals it and starts a timer. The timer carries the ticket that state_ gave out
 * for that message, and expire hides the bar when state_ accepts the ticket.
 */
#include "controls/ui/message_bar.h"

#include <gtkmm.h>

#include "core/main_loop.h"

namespace tandrel {

MessageBarHost::MessageBarHost() : label_(Gtk::manage(new Gtk::Label())) {
  get_style_context()->add_class("message-bar-host");
  auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  bar->get_style_context()->add_class("message-bar");
  label_->set_line_wrap(true);
  label_->set_max_width_chars(80);
  label_->set_xalign(0);
  bar->pack_start(*label_, Gtk::PACK_EXPAND_WIDGET);
  revealer_.add(*bar);
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
  revealer_.set_transition_duration(150);
  revealer_.set_halign(Gtk::ALIGN_CENTER);
  revealer_.set_valign(Gtk::ALIGN_END);
  revealer_.set_reveal_child(false);
  add_overlay(revealer_);
  set_overlay_pass_through(revealer_, true);
  revealer_.show_all();
  // Keeps a later show_all on the screen from reaching the bar. It has to follow the show_all
  // above, which would otherwise do nothing.
  revealer_.set_no_show_all(true);
}

// The timer's callback holds this, so it must not outlive the host.
MessageBarHost::~MessageBarHost() { timeout_.disconnect(); }

Gtk::Widget& MessageBarHost::bar() { return revealer_; }

void MessageBarHost::showMessage(BarMessage message) {
  auto style = revealer_.get_child()->get_style_context();
  if (message.error) {
    style->add_class("error");
  } else {
    style->remove_class("error");
  }
  // The text is read here because the next statement moves the message into state_.
  label_->set_text(message.text);
  const auto ticket = state_.show(std::move(message));
  // The replaced message is gone at once: no fade between the two.
  revealer_.set_transition_duration(0);
  revealer_.set_reveal_child(false);
  revealer_.set_transition_duration(150);
  revealer_.show();
  revealer_.set_reveal_child(true);
  timeout_.disconnect();
  timeout_ = Glib::signal_timeout().connect(
      [this, ticket] {
        runGuarded([&] { expire(ticket); });
        // Returning false makes the timeout fire once.
        return false;
      },
      MessageBarState::kVisibleMs);
}

void MessageBarHost::expire(std::uint64_t ticket) {
  if (state_.expire(ticket)) revealer_.set_reveal_child(false);
}

namespace {

// The first host inside the widget, depth first.
MessageBarHost* hostInside(Gtk::Widget& widget) {
  if (auto* host = dynamic_cast<MessageBarHost*>(&widget)) return host;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) {
      if (auto* host = hostInside(*child)) return host;
    }
  }
  return nullptr;
}

}  // namespace

MessageBarHost* MessageBarHost::nearest(Gtk::Widget& context) {
  Gtk::Widget* widget = &context;
  // A dialog's context reaches the screen below it through the window the
  // dialog is transient for; a chain of transient windows is short.
  for (int windows = 0; widget && windows < 16; ++windows) {
    Gtk::Widget* top = widget;
    for (auto* inner = widget; inner; inner = inner->get_parent()) {
      if (auto* host = dynamic_cast<MessageBarHost*>(inner)) return host;
      top = inner;
    }
    // top is now the outermost ancestor. If that is not a window, as in a widget tree not yet
    // placed in one, the search ends with null.
    auto* window = dynamic_cast<Gtk::Window*>(top);
    widget = window ? window->get_transient_for() : nullptr;
    if (widget) {
      if (auto* host = hostInside(*widget)) return host;
    }
  }
  return nullptr;
}

void showMessageSnackBar(Gtk::Widget& context, const std::string& message, bool error) {
  if (auto* host = MessageBarHost::nearest(context)) host->showMessage({message, error});
}

}  // namespace tandrel
