/*
 * Draws a row of step segments and reports which one was pressed. Each segment has its own tween,
 * whose value is the opacity of the gradient over the faint base; setStep() only gives the tweens
 * new targets, and their callbacks ask for the redraws. Drawing and hit testing both mirror the
 * order for right-to-left text, so they must be changed together.
 */
#include "app/ui/step_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/rounded_rect.h"

namespace tandrel {
namespace {

constexpr double kSegmentGap = 6;
constexpr double kBarHeight = 5;

}  // namespace

StepProgressBar::StepProgressBar(int step, std::function<void(int)> onStepTapped)
    : step_(step), onStepTapped_(std::move(onStepTapped)) {
  set_name("step-progress-bar");
  set_size_request(-1, static_cast<int>(kBarHeight));
  add_events(Gdk::BUTTON_PRESS_MASK);
  for (int i = 0; i < kSegments; ++i) {
    // The current step counts as filled: step 2 fills segments 0, 1 and 2, and a negative step
    // fills none.
    fills_[i] = std::make_unique<FrameTween>(*this, kFillMs, kEaseOutCubic, i <= step ? 1 : 0,
                                             [this](double) { queue_draw(); });
  }
  signal_realize().connect([this] {
    if (auto window = get_window()) {
      window->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
    }
  });
}

void StepProgressBar::setStep(int step) {
  step_ = step;
  for (int i = 0; i < kSegments; ++i) fills_[i]->animateTo(i <= step ? 1 : 0);
}

int StepProgressBar::segmentAt(double x) const {
  const double width = get_allocated_width();
  if (get_direction() == Gtk::TEXT_DIR_RTL) x = width - x;
  // One pitch is a segment plus its gap. At a width of 386 the segments are 50 wide and the pitch
  // is 56, so x = 53, in the first gap, still gives segment 0. The clamp catches positions outside
  // the bar.
  const double pitch = (width + kSegmentGap) / kSegments;
  return std::clamp(static_cast<int>(std::floor(x / pitch)), 0, kSegments - 1);
}

bool StepProgressBar::on_button_press_event(GdkEventButton* event) {
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  if (onStepTapped_) onStepTapped_(segmentAt(event->x));
  return true;
}

bool StepProgressBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double top = (get_allocated_height() - kBarHeight) / 2;
  const double segment = (width - kSegmentGap * (kSegments - 1)) / kSegments;
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  for (int i = 0; i < kSegments; ++i) {
    const double offset = i * (segment + kSegmentGap);
    const double x = rtl ? width - offset - segment : offset;
    roundedRectPath(cr, x, top, segment, kBarHeight, 3);
    cr->set_source_rgba(1, 1, 1, 0.12);
    cr->fill_preserve();
    const double fill = fills_[i]->value();
    if (fill > 0) {
      // One gradient across the whole bar, so the filled segments read as one run.
      auto gradient = Cairo::LinearGradient::create(rtl ? width : 0, 0, rtl ? 0 : width, 0);
      const auto& from = kBrandGradient.front();
      const auto& to = kBrandGradient.back();
      gradient->add_color_stop_rgba(0, from.r, from.g, from.b, fill);
      gradient->add_color_stop_rgba(1, to.r, to.g, to.b, fill);
      cr->set_source(gradient);
      cr->fill();
    } else {
      // Drops the path that fill_preserve() kept, as fill() does in the other branch.
      cr->begin_new_path();
    }
  }
  return true;
}

}  // namespace tandrel
