/*
 * Runs an action and sends its outcome, reported or thrown, through a single finish function that
 * calls the callbacks.
 */
#include "controls/guarded_action.h"

#include <memory>
#include <utility>

#include "core/app_failure.h"

namespace tandrel {

void runGuardedAction(const AsyncAction& action, GuardedActionCallbacks callbacks) {
  // Shared because copies of finish must see the same flag: if the action calls done and then
  // throws, the catch below reports nothing more.
  auto finished = std::make_shared<bool>(false);
  auto finish = [finished, callbacks = std::move(callbacks)](const Result<void>& result) {
    if (*finished) return;
    *finished = true;
    if (!result.ok() && callbacks.isMounted && callbacks.isMounted() && callbacks.showError) {
      callbacks.showError(userMessageOf(result.error()));
    }
    if (callbacks.onDone) callbacks.onDone(result.ok());
  };
  try {
    action(finish);
  } catch (...) {
    finish(Result<void>::failure(std::current_exception()));
  }
}

AsyncAction backgroundAction(std::function<void()> work) {
  return [work = std::move(work)](std::function<void(Result<void>)> done) {
    runInBackground(work, std::move(done));
  };
}

}  // namespace tandrel
