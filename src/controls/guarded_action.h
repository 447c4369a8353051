#pragma once

#include <functional>
#include <string>

#include "core/main_loop.h"

namespace tandrel {

// An action that completes later: it gets the function to call once with its
// outcome, on the main loop. It may also throw before it starts.
using AsyncAction = std::function<void(std::function<void(Result<void>)> done)>;

// Where a guarded action reports. isMounted is asked after the action ended;
// showError gets the user message of its error (see userMessageOf) only when
// the caller is still mounted; onDone gets true on success, false on any
// error, in every case.
struct GuardedActionCallbacks {
  std::function<bool()> isMounted;
  std::function<void(const std::string&)> showError;
  std::function<void(bool)> onDone;
};

// Runs the action and turns its error into a message; nothing escapes, nothing
// is logged. A done function called more than once counts only the first
// time. Main thread only.
void runGuardedAction(const AsyncAction& action, GuardedActionCallbacks callbacks);

// An action whose work runs on a worker thread (see runInBackground).
AsyncAction backgroundAction(std::function<void()> work);

}  // namespace tandrel
