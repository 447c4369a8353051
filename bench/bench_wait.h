#pragma once

#include <stdexcept>

#include "core/main_loop.h"
#include "preview/task.h"

namespace tandrel {

// Runs the main loop until the task ends (failures are ignored: the
// benchmark's next step shows them); throws after 20 s.
inline void waitForTask(Task<void> task) {
  bool done = false;
  auto watcher = [](Task<void> task, bool& done) -> Task<void> {
    try {
      co_await task;
    } catch (...) {
    }
    done = true;
  }(std::move(task), done);
  if (!runMainLoopUntil([&] { return done; }, 20000)) throw std::runtime_error("timed out");
}

}  // namespace tandrel
