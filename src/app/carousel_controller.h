#pragma once

#include <functional>
#include <memory>

#include "core/timer_clock.h"

namespace tandrel {

// What the carousel's page view offers its controller.
struct CarouselPages {
  // The page view is attached and can move.
  std::function<bool()> attached;
  // Moves to the page over 450 ms with kEaseInOutCubic; the view then
  // reports the page through pageShown.
  std::function<void(int page)> animateTo;
  // Moves to the page at once.
  std::function<void(int page)> jumpTo;
  // The platform asks for reduced animations.
  std::function<bool()> reduceAnimations;
};

// The auto-advance of a carousel: every period (6 s) it moves one page on,
// wrapping from the last to the first, unless the pointer is over it. The
// timer runs only with more than one item and animations allowed. Main
// thread only; the timer runs on the given clock (the main loop's in the
// application).
class CarouselController {
 public:
  static constexpr int kPeriodMs = 6000;
  static constexpr int kAnimationMs = 450;

  CarouselController(CarouselPages pages, int itemCount,
                     std::shared_ptr<TimerClock> clock = mainLoopTimerClock());
  ~CarouselController();
  CarouselController(const CarouselController&) = delete;
  CarouselController& operator=(const CarouselController&) = delete;

  // Cancels the timer and starts it again when advancing is allowed.
  void restartAutoAdvance();
  // Animates to page i modulo the item count (so -1 is the last page).
  void goToPage(int i);
  // The items changed: a current page past the end moves to the new last.
  void didUpdateItems(int itemCount);
  void setHovered(bool hovered) { hovered_ = hovered; }
  // The page view reports the page it shows.
  void pageShown(int page) { current_ = page; }

  int currentIndex() const { return current_; }
  bool timerRunning() const { return timer_ != 0; }

 private:
  void cancelTimer();
  void startTimer();

  CarouselPages pages_;
  int itemCount_;
  std::shared_ptr<TimerClock> clock_;
  int current_ = 0;
  bool hovered_ = false;
  TimerClock::TimerId timer_ = 0;
};

}  // namespace tandrel
