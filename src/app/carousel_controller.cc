#include "app/carousel_controller.h"

#include <algorithm>
#include <utility>

#include "core/main_loop.h"

namespace tandrel {

CarouselController::CarouselController(CarouselPages pages, int itemCount, int periodMs)
    : pages_(std::move(pages)), itemCount_(itemCount), periodMs_(periodMs) {
  restartAutoAdvance();
}

CarouselController::~CarouselController() { cancelTimer(); }

void CarouselController::cancelTimer() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

void CarouselController::restartAutoAdvance() {
  cancelTimer();
  if (itemCount_ <= 1) return;
  if (pages_.reduceAnimations && pages_.reduceAnimations()) return;
  timer_ = g_timeout_add(static_cast<guint>(periodMs_), &CarouselController::tick, this);
}

gboolean CarouselController::tick(gpointer self) {
  auto* controller = static_cast<CarouselController*>(self);
  // Hovering skips the tick but keeps the timer.
  if (!controller->hovered_) {
    runGuarded([controller] { controller->goToPage(controller->current_ + 1); });
  }
  return G_SOURCE_CONTINUE;
}

void CarouselController::goToPage(int i) {
  if (itemCount_ <= 0 || !pages_.attached || !pages_.attached()) return;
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
