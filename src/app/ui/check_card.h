#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "controls/ui/frame_tween.h"

namespace tandrel {

class MaterialIcon;

// A selectable card 200 px wide: the title above the subtitle and a check
// mark at the end. Selected: a pink-to-amber tint with an accent outline and
// the check shown; otherwise a faint white fill that brightens under the
// pointer. The look changes over 200 ms. The whole card is a tap target, and
// takes the keyboard focus: Enter or Space taps it.
class CheckCard : public Gtk::EventBox {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kAnimationMs = 200;

  CheckCard(const std::string& title, const std::string& subtitle, bool selected,
            std::function<void()> onTap);

  bool selected() const { return selected_; }
  bool hovered() const { return hovered_; }
  void setSelected(bool selected);
  // How far the selected look has come in (0..1) and the unselected fill's
  // white opacity, as drawn now.
  double selectedAmount() const { return selection_.value(); }
  double unselectedFillOpacity() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void setHovered(bool hovered);

  bool selected_;
  bool hovered_ = false;
  bool pressed_ = false;
  std::function<void()> onTap_;
  Gtk::Label title_;
  Gtk::Label subtitle_;
  MaterialIcon* check_;
  FrameTween selection_;
  FrameTween hover_;
};

}  // namespace tandrel
