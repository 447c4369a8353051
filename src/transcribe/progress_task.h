#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "core/main_loop.h"

namespace tandrel {

// A progress fraction 0..1, or none while unknown, with listeners. Main
// thread only.
class ProgressNotifier {
 public:
  std::optional<double> value() const { return value_; }
  void set(std::optional<double> value);
  int addListener(std::function<void()> listener);
  void removeListener(int id);

 private:
  std::optional<double> value_ = 0.0;
  std::map<int, std::function<void()>> listeners_;
  int nextId_ = 1;
};

// Work shown under a progress dialog: it reports into the notifier, stops
// when the token is cancelled, and calls done once on the main loop.
using ProgressTask = std::function<void(ProgressNotifier& progress, const CancelToken& cancel,
                                        std::function<void(Result<bool>)> done)>;
// The task's result, none when it was cancelled; other errors pass on.
using ProgressDialogDone = std::function<void(Result<std::optional<bool>>)>;
// Shows a progress dialog with the title while the task runs.
using ProgressDialogRunner =
    std::function<void(const std::string& title, ProgressTask task, ProgressDialogDone done)>;

// What a progress dialog hands back for a task's outcome: none when the
// token was cancelled by then or the task failed with CancelledFailure.
Result<std::optional<bool>> settleProgressTask(const CancelToken& cancel,
                                               const Result<bool>& outcome);

}  // namespace tandrel
