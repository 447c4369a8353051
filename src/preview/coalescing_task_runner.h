#pragma once

#include <functional>
#include <optional>

#include "preview/task.h"

namespace tandrel {

// Runs asynchronous tasks one at a time, dropping all but the latest of
// those that arrive meanwhile: of a burst of requests the first and the
// last run. A failure ends the run and goes to whoever awaits it; a task
// still waiting then stays parked and runs after the task of the next call.
// The runner must outlive its runs. Main thread only.
class CoalescingTaskRunner {
 public:
  using TaskFn = std::function<Task<void>()>;

  // Done when this call's run ends; at once when the task was parked.
  Task<void> run(TaskFn task);
  bool busy() const { return busy_; }
  // Drops the parked task (the owner is going away).
  void dropWaiting() { waiting_.reset(); }

 private:
  bool busy_ = false;
  std::optional<TaskFn> waiting_;
};

}  // namespace tandrel
