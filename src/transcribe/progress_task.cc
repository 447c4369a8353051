/*
 * Tells listeners about progress and turns a finished task's outcome into what its dialog reports.
 */
#include "transcribe/progress_task.h"

#include "core/app_failure.h"

namespace tandrel {

void ProgressNotifier::set(std::optional<double> value) {
  value_ = value;
  // Iterating over a copy lets a listener add or remove listeners during the call; one removed
  // that way may still be called in this round.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener();
}

int ProgressNotifier::addListener(std::function<void()> listener) {
  listeners_.emplace(nextId_, std::move(listener));
  return nextId_++;
}

void ProgressNotifier::removeListener(int id) { listeners_.erase(id); }

Result<std::optional<bool>> settleProgressTask(const CancelToken& cancel,
                                               const Result<bool>& outcome) {
  using Settled = Result<std::optional<bool>>;
  // Cancellation wins even over a task that finished or failed on its own.
  if (cancel.isCancelled()) return Settled::success(std::nullopt);
  if (outcome.ok()) return Settled::success(outcome.value());
  try {
    std::rethrow_exception(outcome.error());
  } catch (const CancelledFailure&) {
    return Settled::success(std::nullopt);
  } catch (...) {
    return Settled::failure(std::current_exception());
  }
}

}  // namespace tandrel
