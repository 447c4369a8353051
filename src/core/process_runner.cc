/*
 * Runs a program to its end on the calling thread, reading its output and obeying cancel, pause
 * and timeout. ProcessRunner::run registers a RunControl, starts the child and gives it to a Run,
 * whose loop alternates react (signals and deadlines) with pollOnce (pipes and exit). Other
 * threads never touch the Run: they set atomics in the RunControl and wake its poll. The Run's
 * destructor reaps the child last, so its group id stays valid for signals until then, and the
 * registration ends after that.
 */
#include "core/process_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "core/app_failure.h"
#include "core/child_process.h"
#include "core/formatting.h"
#include "core/line_splitter.h"
#include "core/logging.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using Clock = std::chrono::steady_clock;
// Limits what is kept for failure details; older lines have already gone to onStderrLine.
constexpr size_t kStderrTailLines = 40;
// Time from SIGTERM to SIGKILL after a token's cancel; terminateAllChildProcesses passes its own.
constexpr auto kCancelGrace = std::chrono::seconds(3);
// How long output of the group is still read after the program itself has
// exited; a straggler that holds the pipes longer is ended with its group.
constexpr auto kStragglerGrace = std::chrono::milliseconds(500);

// What other threads tell one run: cancel requests and pause changes arrive
// as atomics plus a wake-up of the run's poll. Every member is thread-safe.
class RunControl {
 public:
  // Non-blocking, so drainWake returns at once even if there is nothing to read. Several wakes add
  // up in the counter and are cleared by one read.
  RunControl() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~RunControl() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  int wakeFd() const { return wakeFd_; }
  void wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  }
  void drainWake() const {
    uint64_t value;
    [[maybe_unused]] auto n = ::read(wakeFd_, &value, sizeof value);
  }

  void requestCancel(std::chrono::milliseconds grace) {
    // Stored before the flag, so a run that sees the cancel also sees its grace.
    graceMs_ = grace.count();
    cancelRequested_ = true;
    wake();
  }
  bool cancelRequested() const { return cancelRequested_; }
  std::chrono::milliseconds grace() const { return std::chrono::milliseconds(graceMs_.load()); }

  void setPauseWanted(bool paused) {
    // The value goes before the counter: a run that notices the new count reads a value at least
    // as recent.
    pauseWanted_ = paused;
    ++pauseChanges_;
    wake();
  }
  bool pauseWanted() const { return pauseWanted_; }
  unsigned pauseChanges() const { return pauseChanges_; }

  // 0 until the child has started; terminateAllChildProcesses skips such a run when killing.
  std::atomic<pid_t> pid{0};

 private:
  int wakeFd_;
  std::atomic<bool> cancelRequested_{false};
  std::atomic<int64_t> graceMs_{0};
  std::atomic<bool> pauseWanted_{false};
  std::atomic<unsigned> pauseChanges_{0};
};

// Every run in flight and every registered direct child, for
// terminateAllChildProcesses. mutex guards runs, directChildren and
// shuttingDown.
struct Registry {
  std::mutex mutex;
  std::condition_variable emptied;
  std::set<std::shared_ptr<RunControl>> runs;
  std::set<pid_t> directChildren;
  // Never cleared once set: later runs and direct children are refused.
  bool shuttingDown = false;
  bool empty() const { return runs.empty() && directChildren.empty(); }
};

Registry& registry() {
  static auto* r = new Registry();  // outlives every thread that may still run
  return *r;
}

// Keeps a run in the registry for its lifetime. Checking shuttingDown and inserting under one lock
// means a run is either refused or seen by terminateAllChildProcesses. The last one to leave wakes
// the waiting shutdown.
class RegisteredRun {
 public:
  explicit RegisteredRun(std::shared_ptr<RunControl> control) : control_(std::move(control)) {
    std::lock_guard lock(registry().mutex);
    if (registry().shuttingDown) throw CancelledFailure(currentTexts().cancelled());
    registry().runs.insert(control_);
  }
  ~RegisteredRun() {
    std::lock_guard lock(registry().mutex);
    registry().runs.erase(control_);
    if (registry().empty()) registry().emptied.notify_all();
  }
  RegisteredRun(const RegisteredRun&) = delete;
  RegisteredRun& operator=(const RegisteredRun&) = delete;

 private:
  std::shared_ptr<RunControl> control_;
};

// For the log only: arguments are not quoted, so "a b" reads like two.
std::string joinCommand(const std::string& executable, const std::vector<std::string>& arguments) {
  std::string text = executable;
  for (const auto& argument : arguments) text += " " + argument;
  return text;
}

// On -1 the run falls back to checking for the exit every 50 ms.
int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Exit status without reaping: the zombie keeps the process group id from
// being reused while stragglers of the group may still be signalled.
std::optional<int> peekExit(pid_t pid) {
  // Zeroed because si_pid remaining 0 is how WNOHANG shows that the child has not ended.
  siginfo_t info{};
  if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
    return std::nullopt;
  // Exit code 3 gives 3; death by SIGKILL gives -9, so signals cannot be confused with exit codes.
  return info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
}

// The state of one started child until its result is known.
class Run {
 public:
  // suspended: the child was started stopped.
  Run(ChildProcess child, RunControl& control, const ProcessRunOptions& options, bool suspended)
      : child_(child), control_(control), options_(options), suspended_(suspended) {}

  // waitpid blocks until the child has ended, so a caller that leaves waitForEnd by an exception
  // must kill the group first, as ProcessRunner::run does.
  ~Run() {
    for (int fd : {child_.stdoutFd, child_.stderrFd, child_.execErrorFd, pidfd_})
      if (fd >= 0) ::close(fd);
    ::waitpid(child_.pid, nullptr, 0);
  }

  void waitForEnd() {
    pidfd_ = pidfdOpen(child_.pid);
    LineSplitter out([this](std::string&& line) { onStdout(std::move(line)); });
    LineSplitter err([this](std::string&& line) { onStderr(std::move(line)); });
    if (options_.timeout) timeoutAt_ = Clock::now() + *options_.timeout;
    // The exit alone is not enough: output may still be in the pipes, and a child of the program
    // may hold them open. The loop ends when the status is known and all three pipes are closed.
    while (!(exitCode_ && child_.stdoutFd < 0 && child_.stderrFd < 0 && child_.execErrorFd < 0)) {
      react();
      pollOnce(out, err);
    }
  }

  bool cancelled() const { return cancelled_; }
  bool timedOut() const { return timedOut_; }
  // Valid only after waitForEnd has returned, which guarantees a value.
  int exitCode() const { return *exitCode_; }
  // The errno of a failed start of a child that was started stopped.
  std::optional<int> execError() const { return execError_; }
  // Moves the text out, so it can be fetched once.
  std::string stdoutText() { return std::move(stdout_); }
  std::string stderrTail() const {
    std::string text;
    for (const auto& line : tail_) {
      if (!text.empty()) text += '\n';
      text += line;
    }
    return text;
  }

 private:
  void onStdout(std::string&& line) {
    if (options_.captureStdout) {
      stdout_ += line;
      stdout_ += '\n';
    }
    if (options_.onStdoutLine) options_.onStdoutLine(line);
  }
  void onStderr(std::string&& line) {
    tail_.push_back(std::move(line));
    if (tail_.size() > kStderrTailLines) tail_.pop_front();
    if (options_.onStderrLine) options_.onStderrLine(tail_.back());
  }

  // Cancel, pause and deadlines, in that order. Signals go to the whole group
  // until the run ends, so stragglers holding the pipes are reached too.
  void react() {
    // One time for the whole pass: an endGroupAt_ set to now below is already due in the deadline
    // loop of the same pass.
    const auto now = Clock::now();
    if (control_.cancelRequested() && !cancelSeen_) {
      cancelSeen_ = true;
      if (exitCode_) {
        // The program has ended; the cancel only cuts the stragglers' grace.
        endGroupAt_ = now;
      } else {
        cancelled_ = true;
        if (suspended_) resumeProcess(child_.pid);
        ::kill(-child_.pid, SIGTERM);
        killAt_ = now + control_.grace();
      }
    }
    // Only the latest wish counts. A pause and a resume between two passes raise the counter by 2,
    // but the wanted value equals suspended_ again and no signal is sent.
    if (const unsigned changes = control_.pauseChanges(); changes != pauseChangesSeen_) {
      pauseChangesSeen_ = changes;
      const bool wanted = control_.pauseWanted();
      // After a cancel, a pause is ignored, since a stopped child could not react to SIGTERM.
      if (wanted != suspended_ && !cancelled_) {
        if (wanted ? suspendProcess(child_.pid) : resumeProcess(child_.pid)) suspended_ = wanted;
      }
    }
    if (timeoutAt_ && now >= *timeoutAt_) {
      // Cleared once it fires; a past deadline left in place would make poll return at once, over
      // and over, until the exit is seen.
      timeoutAt_.reset();
      timedOut_ = true;
      ::kill(-child_.pid, SIGKILL);
    }
    for (auto* deadline : {&killAt_, &endGroupAt_}) {
      if (*deadline && now >= **deadline) {
        deadline->reset();
        ::kill(-child_.pid, SIGCONT);
        ::kill(-child_.pid, SIGKILL);
      }
    }
  }

  // The program's exit status is known: its deadlines end here, and what is
  // left of its group may hold the pipes only for a short grace.
  void exited(int code) {
    exitCode_ = code;
    timeoutAt_.reset();
    killAt_.reset();
    // With both pipes already closed there is nothing to wait for, so no grace is set.
    if (child_.stdoutFd >= 0 || child_.stderrFd >= 0) endGroupAt_ = Clock::now() + kStragglerGrace;
  }

  // Gives the time to the nearest deadline, or -1 to wait without limit. Deadlines 1200 and 300 ms
  // ahead give 300, or 50 if there is no pidfd.
  int pollTimeoutMs() const {
    int timeout = -1;
    const auto now = Clock::now();
    for (const auto& deadline : {timeoutAt_, killAt_, endGroupAt_}) {
      if (!deadline) continue;
      // Rounded up: 0.4 ms left becomes 1, not 0, which would spin until the deadline.
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
      // The cap keeps the value within int; a longer wait simply takes several rounds.
      const int clamped = int(std::max<int64_t>(0, std::min<int64_t>(ms, 60'000)));
      timeout = timeout < 0 ? clamped : std::min(timeout, clamped);
    }
    if (pidfd_ < 0 && !exitCode_) timeout = timeout < 0 ? 50 : std::min(timeout, 50);
    return timeout;
  }

  void pollOnce(LineSplitter& out, LineSplitter& err) {
    // poll ignores negative descriptors, so closed pipes can stay in the array. The pidfd is
    // hidden once the exit is known, because it stays readable for the unreaped child and poll
    // would never wait.
    pollfd fds[5] = {{child_.stdoutFd, POLLIN, 0},
                     {child_.stderrFd, POLLIN, 0},
                     {control_.wakeFd(), POLLIN, 0},
                     {exitCode_ ? -1 : pidfd_, POLLIN, 0},
                     {child_.execErrorFd, POLLIN, 0}};
    const int ready = ::poll(fds, 5, pollTimeoutMs());
    if (ready < 0 && errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "poll");
    if (ready > 0) {
      if (fds[0].revents) readFrom(child_.stdoutFd, out);
      if (fds[1].revents) readFrom(child_.stderrFd, err);
      if (fds[2].revents) control_.drainWake();
      if (fds[4].revents) readExecError();
    }
    // Checked after every poll, also after a timeout or EINTR, so the exit is noticed without a
    // pidfd too.
    if (!exitCode_) {
      if (const auto code = peekExit(child_.pid)) exited(*code);
    }
  }

  // The end of input: the program was executed; an int: the errno of the
  // failed execution.
  void readExecError() {
    int error = 0;
    ssize_t n;
    do {
      n = ::read(child_.execErrorFd, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof error) execError_ = error;
    ::close(child_.execErrorFd);
    child_.execErrorFd = -1;
  }

  // Takes the descriptor by reference, so setting it to -1 tells both the loop and the destructor
  // that it is closed. One read per round lets react run between pieces of output.
  void readFrom(int& fd, LineSplitter& splitter) {
    ssize_t n;
    do {
      n = ::read(fd, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      splitter.feed(std::string_view(buffer_, size_t(n)));
      return;
    }
    splitter.finish();
    ::close(fd);
    fd = -1;
  }

  ChildProcess child_;
  RunControl& control_;
  const ProcessRunOptions& options_;
  int pidfd_ = -1;
  std::optional<int> exitCode_;
  std::optional<int> execError_;
  bool suspended_;
  bool cancelSeen_ = false;
  bool cancelled_ = false;
  bool timedOut_ = false;
  unsigned pauseChangesSeen_ = 0;
  std::optional<Clock::time_point> timeoutAt_;
  std::optional<Clock::time_point> killAt_;
  std::optional<Clock::time_point> endGroupAt_;
  std::string stdout_;
  std::deque<std::string> tail_;
  char buffer_[65536];
};

ProcessFailure cannotRun(const std::string& executable, std::optional<std::string> details) {
  return ProcessFailure(currentTexts().couldNotRun(fileNameOf(executable)), std::move(details));
}

}  // namespace

// Blocks until the program has ended. Throws CancelledFailure on a cancel or during shutdown, and
// ProcessFailure if the program cannot run, times out or, with throwOnError, ends with a nonzero
// status. Callbacks for output lines run on the calling thread.
ProcessOutput ProcessRunner::run(const std::string& executable,
                                 const std::vector<std::string>& arguments,
                                 const ProcessRunOptions& options) const {
  if (options.cancelToken && options.cancelToken->isCancelled())
    throw CancelledFailure(currentTexts().cancelled());
  logger("ProcessRunner").fine("run: " + joinCommand(executable, arguments));

  auto control = std::make_shared<RunControl>();
  const RegisteredRun registered(control);

  // The pause signal is heard from before the start: a child whose signal is
  // already set is started stopped and runs nothing until it is resumed.
  int pauseSubscription = 0;
  if (options.pauseSignal) {
    pauseSubscription =
        options.pauseSignal->subscribe([control](bool paused) { control->setPauseWanted(paused); });
  }
  const auto unsubscribe = [&] {
    if (options.pauseSignal) options.pauseSignal->unsubscribe(pauseSubscription);
  };
  // Read after subscribing, so no change is lost: one before this read is in the value, a later
  // one arrives through the listener. A change seen both ways does nothing, as suspended_ already
  // matches.
  const bool startStopped = options.pauseSignal && options.pauseSignal->value();

  auto command = wrapForPriority(executable, arguments, options.priority);
  bool wrapped = options.priority == ProcessPriority::low;
  ChildProcess child;
  try {
    try {
      child = spawnChild(command, options.workingDirectory, startStopped);
    } catch (const SpawnError& error) {
      if (!wrapped) throw cannotRun(executable, error.what());
      logger("ProcessRunner")
          .info("priority wrapper " + command.front() + " unavailable: " + error.what());
      // Cleared so that an exit code of 127 from the program itself is not taken for the
      // wrapper's.
      wrapped = false;
      command = wrapForPriority(executable, arguments, ProcessPriority::normal);
      try {
        child = spawnChild(command, options.workingDirectory, startStopped);
      } catch (const SpawnError& direct) {
        throw cannotRun(executable, direct.what());
      }
    }
  } catch (...) {
    unsubscribe();
    throw;
  }
  control->pid = child.pid;

  Run run(child, *control, options, startStopped);
  std::optional<std::stop_callback<std::function<void()>>> onCancel;
  if (options.cancelToken) {
    // If the token was cancelled since the check at the top, the callback runs right here, and the
    // run's first pass sees the request.
    onCancel.emplace(options.cancelToken->whenCancelled(),
                     std::function<void()>([control] { control->requestCancel(kCancelGrace); }));
  }
  try {
    run.waitForEnd();
  } catch (...) {
    ::kill(-child.pid, SIGCONT);
    ::kill(-child.pid, SIGKILL);
    unsubscribe();
    throw;
  }
  unsubscribe();
  // Waits for a callback still running on another thread.
  onCancel.reset();

  // Cancel and timeout are checked before the exit code, because the signals they send would
  // otherwise show up as an ordinary program failure.
  if (run.cancelled()) throw CancelledFailure(currentTexts().cancelled());
  if (const auto error = run.execError())
    throw cannotRun(executable, spawnErrorText(command.front(), *error));
  if (run.timedOut()) {
    // Whole seconds only: 1500 ms is reported as 1s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*options.timeout).count();
    throw cannotRun(executable,
                    "timed out after " + std::to_string(seconds) + "s\n" + run.stderrTail());
  }
  if (wrapped && isWrapperNotFound(command.front(), run.exitCode()))
    throw cannotRun(executable, run.stderrTail());
  ProcessOutput output{run.exitCode(), run.stdoutText(), run.stderrTail()};
  if (options.throwOnError && output.exitCode != 0) {
    throw ProcessFailure(
        currentTexts().processFailedWithExitCode(fileNameOf(executable), output.exitCode),
        output.stderr, output.exitCode);
  }
  return output;
}

// Asks every run and direct child to end, waits, then kills what is left. From here on, new
// registrations are refused.
void terminateAllChildProcesses(std::chrono::milliseconds grace) {
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  r.shuttingDown = true;
  for (const auto& control : r.runs) control->requestCancel(grace);
  for (const pid_t pid : r.directChildren) {
    ::kill(-pid, SIGCONT);
    ::kill(-pid, SIGTERM);
  }
  // The wait releases the mutex, which the destructors need to deregister. The extra 500 ms lets
  // the runs send their own SIGKILL at the end of the grace and reap: a grace of 3000 ms waits at
  // most 3500.
  r.emptied.wait_for(lock, grace + std::chrono::milliseconds(500), [&] { return r.empty(); });
  for (const auto& control : r.runs) {
    if (const pid_t pid = control->pid; pid > 0) {
      ::kill(-pid, SIGCONT);
      ::kill(-pid, SIGKILL);
    }
  }
  for (const pid_t pid : r.directChildren) ::kill(-pid, SIGKILL);
}

// The pid must lead its own process group, since shutdown signals the group. When this throws,
// nothing is registered and the child has not been signalled.
DirectChildRegistration::DirectChildRegistration(pid_t pid) : pid_(pid) {
  std::lock_guard lock(registry().mutex);
  if (registry().shuttingDown) throw CancelledFailure(currentTexts().cancelled());
  registry().directChildren.insert(pid_);
}

DirectChildRegistration::~DirectChildRegistration() {
  std::lock_guard lock(registry().mutex);
  registry().directChildren.erase(pid_);
  if (registry().empty()) registry().emptied.notify_all();
}

}  // namespace tandrel
