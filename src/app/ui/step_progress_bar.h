#pragma once

#include <gtkmm/drawingarea.h>

#include <array>
#include <functional>
#include <memory>

#include "controls/ui/frame_tween.h"

namespace tandrel {

// The introduction's step marks: seven segments 5 px high with gaps of 6;
// the segments up to the current step are filled with the brand gradient,
// the later ones faint white. Fill changes ease out over 350 ms. A tap on a
// segment reports its index.
class StepProgressBar : public Gtk::DrawingArea {
 public:
  static constexpr int kSegments = 7;
  static constexpr int kFillMs = 350;

  StepProgressBar(int step, std::function<void(int index)> onStepTapped);

  int step() const { return step_; }
  void setStep(int step);
  // How filled the segment is drawn now (0..1).
  double fillOf(int index) const { return fills_[index]->value(); }
  // The segment under x (widget coordinates), counted in reading order.
  int segmentAt(double x) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  int step_;
  std::function<void(int)> onStepTapped_;
  std::array<std::unique_ptr<FrameTween>, kSegments> fills_;
};

}  // namespace tandrel
