/*
 * Polls a reader on a repeating timer and reports changes of its answer. Timer callbacks use the
 * watch itself, so the destructor cancels them; a background read shares ownership of the state
 * instead and may finish after the watch is gone.
 */
#include "render/power_source_watch.h"

#include "core/logging.h"
#include "core/main_loop.h"

namespace tandrel {

struct PowerSourceWatch::State {
  Reader reader;
  std::function<void(bool)> onChange;
  std::optional<bool> lastSent;
  bool busy = false;
  bool open = true;
};

PowerSourceWatch::PowerSourceWatch(std::shared_ptr<TimerClock> clock, Reader reader,
                                   std::function<void(bool onBattery)> onChange)
    : clock_(std::move(clock)), state_(std::make_shared<State>()) {
  state_->reader = std::move(reader);
  state_->onChange = std::move(onChange);
  check();
  schedule();
}

PowerSourceWatch::~PowerSourceWatch() {
  // A read still under way sees this flag and does not call onChange.
  state_->open = false;
  clock_->cancelTimer(timer_);
}

void PowerSourceWatch::schedule() {
  // The timer is started anew after each check, and timer_ keeps the latest id for the destructor
  // to cancel.
  timer_ = clock_->startTimer(kInterval, [this] {
    check();
    schedule();
  });
}

void PowerSourceWatch::check() {
  if (state_->busy) return;
  state_->busy = true;
  runInBackground([reader = state_->reader] { return reader(); },
                  [state = state_](Result<std::optional<bool>> result) {
                    state->busy = false;
                    if (!result.ok()) {
                      logger("PowerSource").warning("cannot read the power source", result.error());
                      return;
                    }
                    const std::optional<bool> onBattery = result.value();
                    // lastSent starts empty, so the first known state differs from it and is sent.
                    if (!onBattery || onBattery == state->lastSent || !state->open) return;
                    state->lastSent = onBattery;
                    state->onChange(*onBattery);
                  });
}

}  // namespace tandrel
