#include "account/reminder_scheduler.h"

#include <glib.h>

#include "core/logging.h"

namespace tandrel {

ReminderScheduler::ReminderScheduler(Check check, std::chrono::seconds period)
    : check_(std::move(check)), period_(period) {}

ReminderScheduler::~ReminderScheduler() {
  if (timer_) g_source_remove(timer_);
}

void ReminderScheduler::start() {
  if (!timer_) {
    timer_ = g_timeout_add_seconds(
        static_cast<guint>(period_.count()),
        [](gpointer self) -> gboolean {
          static_cast<ReminderScheduler*>(self)->checkNow();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  checkNow();
}

void ReminderScheduler::checkNow() {
  if (checking_ || !check_) return;
  checking_ = true;
  try {
    check_();
  } catch (...) {
    logger("Reminders").warning("reminder check failed", std::current_exception());
  }
  checking_ = false;
}

}  // namespace tandrel
