#pragma once

#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <sigc++/connection.h>

#include <optional>
#include <string>

#include "controls/message_bar_state.h"

namespace Gtk {
class Label;
}

namespace tandrel {

// A screen's frame for floating messages: holds the screen's content and
// shows one message bar at a time floating above it, near the bottom, for
// four seconds; a new message replaces the shown one at once.
class MessageBarHost : public Gtk::Overlay {
 public:
  MessageBarHost();
  ~MessageBarHost() override;

  void showMessage(BarMessage message);
  // The message shown now, if any.
  const std::optional<BarMessage>& shownMessage() const { return state_.current(); }
  Gtk::Widget& bar();

  // The nearest host around the widget (through parents and the windows
  // dialogs are transient for), or null.
  static MessageBarHost* nearest(Gtk::Widget& context);

 private:
  void expire(std::uint64_t ticket);

  MessageBarState state_;
  Gtk::Revealer revealer_;
  Gtk::Label* label_;
  sigc::connection timeout_;
};

// Shows the message in the message bar of the nearest host of the context;
// does nothing when there is none. With error true the bar has the error
// colour.
void showMessageSnackBar(Gtk::Widget& context, const std::string& message, bool error = false);

}  // namespace tandrel
