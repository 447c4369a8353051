/*
 * Moves a carousel one page on with each timer tick, which starts the next timer itself. An
 * animated move leaves current_ alone: the view reports its page through pageShown, and the next
 * tick counts from there. A changed item count corrects the position before a full new period
 * starts.
 */
#include "app/carousel_controller.h"

#include <algorithm>
#include <utility>

namespace tandrel {

CarouselController::CarouselController(CarouselPages pages, int itemCount,
                                       std::shared_ptr<TimerClock> clock)
    : pages_(std::move(pages)), itemCount_(itemCount), clock_(std::move(clock)) {
  restartAutoAdvance();
}

CarouselController::~CarouselController() { cancelTimer(); }

void CarouselController::cancelTimer() {
  clock_->cancelTimer(timer_);
  timer_ = 0;
}

void CarouselController::restartAutoAdvance() {
  cancelTimer();
  if (itemCount_ <= 1) return;
  if (pages_.reduceAnimations && pages_.reduceAnimations()) return;
  startTimer();
}

// One tick per period; hovering skips a tick but keeps the timer. The
// destructor cancels the timer, so `this` outlives every tick.
void CarouselController::startTimer() {
  timer_ = clock_->startTimer(std::chrono::milliseconds(kPeriodMs), [this] {
    // Starting the next timer before the move means a restart or cancel during the move acts on
    // the new timer.
    startTimer();
    if (!hovered_) goToPage(current_ + 1);
  });
}

void CarouselController::goToPage(int i) {
  if (itemCount_ <= 0 || !pages_.attached || !pages_.attached()) return;
  // With 5 items, -1 becomes (-1 + 5) % 5 = 4; the count is added because % keeps the sign of i.
  const int page = ((i % itemCount_) + itemCount_) % itemCount_;
  pages_.animateTo(page);
}

void CarouselController::didUpdateItems(int itemCount) {
  itemCount_ = itemCount;
  if (current_ >= itemCount_) {
    current_ = std::max(0, itemCount_ - 1);
    if (pages_.attached && pages_.attached()) pages_.jumpTo(current_);
  }
  restartAutoAdvance();
}

}  // namespace tandrel
