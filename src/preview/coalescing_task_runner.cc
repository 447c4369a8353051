/*
 * One caller becomes the runner and drains the single waiting slot; later callers only overwrite
 * that slot and finish at once.
 */
#include "preview/coalescing_task_runner.h"

#include <utility>

namespace tandrel {

Task<void> CoalescingTaskRunner::run(TaskFn task) {
  if (busy_) {
    waiting_ = std::move(task);
    co_return;
  }
  busy_ = true;
  try {
    co_await task();
    while (waiting_) {
      auto next = std::move(*waiting_);
      waiting_.reset();
      co_await next();
    }
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

}  // namespace tandrel
