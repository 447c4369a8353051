#pragma once

#include <gtkmm/eventbox.h>

#include <cstdint>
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
  // How far the card is drawn above its place now: 0 to 2 px, eased over
  // 180 ms after the hover changes. Its place (and where it takes the
  // pointer) stays, so the neighbours never move.
  double lift() const { return lift_; }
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
  void on_unmap() override;

 private:
  std::function<void()> action_;
  bool primary_;
  bool hovered_ = false;
  double lift_ = 0;
  double liftFrom_ = 0;
  std::int64_t liftStartUs_ = -1;
  guint liftTick_ = 0;
};

}  // namespace tandrel
