#pragma once

#include <sys/types.h>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/pause_signal.h"

#include "core/process_priority.h"

namespace tandrel {

struct ProcessOutput {
  int exitCode = 0;
  // Every non-empty standard-output line followed by "\n" (empty when not
  // captured).
  std::string stdout;
  // The last 40 non-empty standard-error lines joined by "\n".
  std::string stderr;
  bool operator==(const ProcessOutput&) const = default;
};

struct ProcessRunOptions {
  ProcessPriority priority = ProcessPriority::normal;
  std::optional<std::string> workingDirectory;
  std::optional<CancelToken> cancelToken;
  std::optional<PauseSignal> pauseSignal;
  bool captureStdout = true;
  // Called on the running thread with each non-empty line.
  std::function<void(const std::string&)> onStdoutLine;
  std::function<void(const std::string&)> onStderrLine;
  bool throwOnError = true;
  std::optional<std::chrono::milliseconds> timeout;
};

// Runs external programs. Stateless; one instance serves every caller.
// `run` blocks the calling worker thread until the program has exited and its
// output pipes are closed. The time-out covers the program only: once its exit
// status is in, processes of its group that still hold the pipes are read for
// a short grace (0.5 s) and then killed, and the run reports the program's
// status.
//
// Each child leads its own process group, so cancel (SIGCONT, SIGTERM, then
// SIGKILL 3 s later), time-out (SIGKILL) and pause (SIGSTOP/SIGCONT) reach
// the programs it starts too. With the pause signal already set, the child is
// started stopped: the program runs nothing before it is resumed. The child
// gets SIGKILL when the thread that started it dies, and
// terminateAllChildProcesses ends every run at quit.
class ProcessRunner {
 public:
  // Throws CancelledFailure or ProcessFailure (localized messages).
  ProcessOutput run(const std::string& executable, const std::vector<std::string>& arguments,
                    const ProcessRunOptions& options = {}) const;
};

// The program and arguments to start for a priority: "nice -n 10 ..." at low.
std::vector<std::string> wrapForPriority(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         ProcessPriority priority);
// SIGSTOP / SIGCONT to the process group led by pid; false when not delivered
// (a failing call is logged at WARNING on "ProcessPriority").
bool suspendProcess(pid_t pid);
bool resumeProcess(pid_t pid);
// True when the started program was the "nice" wrapper and it exited with 127.
bool isWrapperNotFound(const std::string& startedProgram, int exitCode);

// For application quit: cancels every running child as a cancel token would
// (SIGCONT, SIGTERM, SIGKILL after the grace period), waits at most the grace
// period plus a little for the runs to end, and refuses runs started later
// with CancelledFailure. Thread-safe.
void terminateAllChildProcesses(std::chrono::milliseconds grace = std::chrono::seconds(3));

// A child started with spawnChild outside ProcessRunner (a capture that runs
// until it is told to stop). While registered, terminateAllChildProcesses
// ends its process group as it ends a run's. Registering after the quit
// began throws CancelledFailure. Destroy it after the child has exited and
// before it is reaped, so its pid cannot be reused meanwhile. Thread-safe.
class DirectChildRegistration {
 public:
  explicit DirectChildRegistration(pid_t pid);
  ~DirectChildRegistration();
  DirectChildRegistration(const DirectChildRegistration&) = delete;
  DirectChildRegistration& operator=(const DirectChildRegistration&) = delete;

 private:
  pid_t pid_;
};

}  // namespace tandrel
