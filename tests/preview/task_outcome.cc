/*
 * Lets a test follow a coroutine it does not await: a detached wrapper awaits the task and notes
 * its end in a shared outcome, which the main loop is run to wait for.
 */
#include "task_outcome.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/logging.h"
#include "core/main_loop.h"

namespace tandrel::testing {
namespace {

Task<void> record(Task<void> task, std::shared_ptr<TaskOutcome> outcome) {
  try {
    co_await task;
  } catch (...) {
    outcome->failure = std::current_exception();
  }
  // Set last, so whoever sees done also sees the final failure.
  outcome->done = true;
}

}  // namespace

std::shared_ptr<TaskOutcome> watch(Task<void> task) {
  auto outcome = std::make_shared<TaskOutcome>();
  detach(record(std::move(task), outcome));
  return outcome;
}

std::exception_ptr awaitOnMainLoop(Task<void> task, int timeoutMs) {
  const auto outcome = watch(std::move(task));
  // A time-out does not cancel the task; the wrapper still shares ownership of the outcome and can
  // write to it later.
  if (!runMainLoopUntil([&] { return outcome->done; }, timeoutMs)) {
    return std::make_exception_ptr(std::runtime_error("the task did not end in time"));
  }
  return outcome->failure;
}

void expectOk(const std::exception_ptr& failure) {
  if (failure) ADD_FAILURE() << describeException(failure);
}

}  // namespace tandrel::testing
