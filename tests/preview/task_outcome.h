#pragma once

#include <exception>
#include <memory>

#include "preview/task.h"

namespace tandrel::testing {

// How a task that the test does not await ended.
struct TaskOutcome {
  bool done = false;
  std::exception_ptr failure;
};

// Runs the task on by itself and records how it ends.
std::shared_ptr<TaskOutcome> watch(Task<void> task);

// Runs the main loop until the task is done, at most timeoutMs; its failure,
// or a time-out error.
std::exception_ptr awaitOnMainLoop(Task<void> task, int timeoutMs = 10000);

// Fails the test with the description of a failure; nothing for none.
void expectOk(const std::exception_ptr& failure);

}  // namespace tandrel::testing
