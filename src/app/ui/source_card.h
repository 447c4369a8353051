#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <string>

namespace tandrel {

// A large clickable card of the welcome view: an icon square, a bold title
// and a description of at most two lines, inset from the card's edge. The
// primary card and a hovered card are outlined in the accent colour with an
// accent glow, drawn beyond the card's edge; a hovered card rises by 2 px. A
// click, or Enter or Space while it has the keyboard focus, runs the action.
// Main thread.
class SourceCard : public Gtk::EventBox {
 public:
  SourceCard(const std::string& icon, const std::string& title, const std::string& description,
             std::function<void()> action, bool primary = false);

  bool hovered() const { return hovered_; }
  bool primary() const { return primary_; }
  void setHovered(bool hovered);
  // Runs the action as a click does.
  void activate();

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_realize() override;

 private:
  std::function<void()> action_;
  bool primary_;
  bool hovered_ = false;
};

}  // namespace tandrel
