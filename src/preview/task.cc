#include "preview/task.h"

#include "core/logging.h"

namespace tandrel {

void logDetachedTaskFailure(const std::exception_ptr& error) noexcept {
  try {
    logger("Uncaught").severe("a task nobody awaited failed", error);
  } catch (...) {
    // Logging must not end the program from a coroutine's final step.
  }
}

}  // namespace tandrel
