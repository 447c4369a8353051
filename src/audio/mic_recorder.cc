/*
 * Runs FFmpeg as a child process that records the microphone, with one detached reader thread for
 * each run. That thread collects the child's error lines, waits for its exit and posts a callback
 * to the main loop, which reaps the child and hands the capture to captureExited. There the exit
 * ends a start still waiting, a running recording or a pending stop. Each run has its own Capture,
 * shared by the recorder, the thread and the callbacks, so a new recording can begin while an
 * earlier one is still finishing. Captured weak pointers let timers and exits arrive after the
 * recorder is gone.
 */
#include "audio/mic_recorder.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/app_failure.h"
#include "core/child_process.h"
#include "core/line_splitter.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/process_runner.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMicTailLines = 40;
constexpr auto kMicStartWait = std::chrono::milliseconds(700);
constexpr auto kMicStopWait = std::chrono::seconds(5);
constexpr uintmax_t kMicMinimumBytes = 1024;

const Logger& micLog() { return logger("MicRecorder"); }

// Gives -1 where the system call is unavailable or fails; the reader then asks micChildExited at
// intervals instead of polling a descriptor.
int micPidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Exited (without reaping: the zombie keeps the pid from being reused).
bool micChildExited(pid_t pid) {
  // With WNOHANG a child that is still running also yields 0, so the zeroed si_pid is what tells
  // the two cases apart.
  siginfo_t info{};
  return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// Posts even when the outcome is already known, so a caller never sees its completion run inside
// start or stop. An empty done is accepted.
void postDone(MicRecorder::Done done, std::exception_ptr error) {
  if (!done) return;
  postToMain([done = std::move(done), error] { done(error); });
}

}  // namespace

// One FFmpeg run. pid and stdinFd belong to the main thread, which also
// reaps the child; mutex guards tail, which the reader thread fills.
struct MicRecorder::Capture {
  pid_t pid = -1;
  int stdinFd = -1;
  bool exited = false;
  mutable std::mutex mutex;
  std::deque<std::string> tail;

  // Copies under the lock, so the caller can use the lines while the reader thread adds more.
  std::vector<std::string> tailLines() const {
    std::lock_guard lock(mutex);
    return {tail.begin(), tail.end()};
  }
  void addLine(std::string&& line) {
    std::lock_guard lock(mutex);
    tail.push_back(std::move(line));
    if (tail.size() > kMicTailLines) tail.pop_front();
  }
  // May be called repeatedly: the descriptor is set to -1, so a number the system has since given
  // to another file is not closed by mistake.
  void closeInput() {
    if (stdinFd >= 0) ::close(stdinFd);
    stdinFd = -1;
  }
};

namespace {

// Reads the child's output until it has exited, then tells the main loop,
// which reaps it. The registration goes before that, while the zombie still
// holds the pid.
void readMicCapture(std::shared_ptr<MicRecorder::Capture> capture, int stdoutFd, int stderrFd,
                    std::unique_ptr<DirectChildRegistration> registration,
                    std::function<void()> exited) {
  const pid_t pid = capture->pid;
  const int pidfd = micPidfdOpen(pid);
  LineSplitter lines([&capture](std::string&& line) { capture->addLine(std::move(line)); });
  int fds[2] = {stdoutFd, stderrFd};
  bool childGone = false;
  auto readFrom = [&](int index) {
    char buffer[4096];
    const ssize_t n = ::read(fds[index], buffer, sizeof buffer);
    if (n > 0) {
      // Standard output (index 0) is read and dropped, because a full pipe that nobody empties
      // would block the child.
      if (index == 1) lines.feed(std::string_view(buffer, size_t(n)));
      return;
    }
    // An interrupted read is tried again later; end of file or another error closes the pipe, and
    // the -1 keeps it out of the next poll.
    if (n < 0 && errno == EINTR) return;
    ::close(fds[index]);
    fds[index] = -1;
  };
  // After the exit, what is left in the pipes is read for a short while; a
  // straggler holding them open does not keep the recorder waiting.
  int drainPolls = 0;
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd polls[3];
    int count = 0;
    // Maps a poll entry back to its pipe, since closed pipes are left out: with standard output
    // closed, polls[0] is standard error and slot[0] is 1.
    int slot[3] = {-1, -1, -1};
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      slot[count] = i;
      polls[count++] = {fds[i], POLLIN, 0};
    }
    // A pidfd stays readable after the exit, so it leaves the set once childGone is true.
    // Otherwise poll would return at once each time and the quiet polls below would never be
    // counted.
    const int pidSlot = (!childGone && pidfd >= 0) ? count : -1;
    if (pidSlot >= 0) polls[count++] = {pidfd, POLLIN, 0};
    // With a pidfd the wait can be endless, since the exit itself wakes it; without one the exit
    // is looked for every 50 ms.
    const int timeout = childGone ? 20 : (pidfd >= 0 ? -1 : 50);
    const int ready = ::poll(polls, nfds_t(count), timeout);
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < count; ++i) {
      if (i == pidSlot || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      readFrom(slot[i]);
    }
    if (!childGone)
      childGone =
          (pidSlot >= 0 && (polls[pidSlot].revents & POLLIN)) || (pidfd < 0 && micChildExited(pid));
    // Only polls that time out count, so 25 of them at 20 ms make about half a second of silence
    // before the pipes are given up.
    if (childGone && ready == 0 && ++drainPolls >= 25) break;
  }
  lines.finish();
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  // Both pipes closed: the child has exited or is about to.
  if (pidfd >= 0) {
    pollfd wait{pidfd, POLLIN, 0};
    while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
  } else {
    while (!micChildExited(pid)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  registration.reset();
  // Posted last, after the final lines are stored, so captureExited finds the whole tail.
  postToMain(std::move(exited));
}

}  // namespace

std::vector<std::string> pulseInputArgs(const std::optional<std::string>& device) {
  return {"-f", "pulse", "-i", device.value_or("default")};
}

// The -y makes FFmpeg overwrite an existing file instead of asking, which matters as its input is
// a pipe that carries just the final "q".
std::vector<std::string> micRecordingArguments(const std::string& outputPath) {
  std::vector<std::string> arguments{"-hide_banner", "-y"};
  for (auto& argument : pulseInputArgs()) arguments.push_back(std::move(argument));
  for (const char* argument : {"-ac", "1", "-ar", "48000", "-c:a", "pcm_s16le"})
    arguments.emplace_back(argument);
  arguments.push_back(outputPath);
  return arguments;
}

// The constructor is private, so make_shared cannot reach it. A shared_ptr must own the object, or
// weak_from_this in start and stop would give an empty pointer.
std::shared_ptr<MicRecorder> MicRecorder::create(ToolLocator locator,
                                                 std::shared_ptr<TimerClock> clock) {
  return std::shared_ptr<MicRecorder>(new MicRecorder(std::move(locator), std::move(clock)));
}

MicRecorder::MicRecorder(ToolLocator locator, std::shared_ptr<TimerClock> clock)
    : locator_(std::move(locator)), clock_(clock ? std::move(clock) : mainLoopTimerClock()) {}

MicRecorder::~MicRecorder() {
  // Nobody waits any more: the children end now; the reader threads reap.
  if (startTimer_) clock_->cancelTimer(startTimer_);
  if (run_) {
    run_->closeInput();
    // The negative pid signals the child's process group. While exited is false the child has not
    // been reaped, so its pid cannot belong to another process.
    if (!run_->exited) ::kill(-run_->pid, SIGTERM);
  }
  for (auto& stop : stops_) {
    if (stop.killTimer) clock_->cancelTimer(stop.killTimer);
    if (!stop.capture->exited) ::kill(-stop.capture->pid, SIGKILL);
  }
}

// The clock stands still once stoppedAt_ is set, which happens when stop is called or the exit is
// noticed, not when the file is complete.
std::chrono::milliseconds MicRecorder::elapsed() const {
  if (!startedAt_) return std::chrono::milliseconds(0);
  const auto end = stoppedAt_.value_or(clock_->now());
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - *startedAt_);
}

std::vector<std::string> MicRecorder::errorTail() const {
  return last_ ? last_->tailLines() : std::vector<std::string>{};
}

pid_t MicRecorder::pid() const { return run_ ? run_->pid : -1; }

void MicRecorder::start(const std::string& path, Done done) {
  if (run_) {
    postDone(std::move(done), nullptr);
    return;
  }
  outputPath_ = path;
  // Replaced before anything can fail, so errorTail does not show lines of an earlier run after a
  // failed launch.
  last_ = std::make_shared<Capture>();
  ChildProcess child;
  std::unique_ptr<DirectChildRegistration> registration;
  try {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
    std::vector<std::string> command{locator_.require(Tool::ffmpeg)};
    for (auto& argument : micRecordingArguments(path)) command.push_back(std::move(argument));
    child = spawnChild(command, std::nullopt, false, ChildInput::pipe);
    // No reader thread exists yet to look after the child, so a failed registration has to kill
    // it, reap it and close its three pipes here.
    try {
      registration = std::make_unique<DirectChildRegistration>(child.pid);
    } catch (...) {
      ::kill(-child.pid, SIGKILL);
      ::waitpid(child.pid, nullptr, 0);
      for (int fd : {child.stdinFd, child.stdoutFd, child.stderrFd}) ::close(fd);
      throw;
    }
  } catch (...) {
    postDone(std::move(done), std::current_exception());
    return;
  }
  auto capture = last_;
  capture->pid = child.pid;
  capture->stdinFd = child.stdinFd;
  run_ = capture;
  std::weak_ptr<MicRecorder> weak = weak_from_this();
  // Holds the capture strongly and the recorder weakly, so the child is reaped even when the
  // recorder is gone. Reaping and setting exited happen in one main-loop callback, so no kill on
  // the main thread can fall between them.
  auto exited = [weak, capture] {
    ::waitpid(capture->pid, nullptr, 0);
    capture->exited = true;
    capture->closeInput();
    if (auto self = weak.lock()) self->captureExited(capture);
  };
  std::thread(readMicCapture, capture, child.stdoutFd, child.stderrFd, std::move(registration),
              std::move(exited))
      .detach();
  startedAt_ = clock_->now();
  stoppedAt_.reset();
  startDone_ = std::move(done);
  // A non-zero startTimer_ marks the recording as still starting; captureExited and stop rely on
  // that, so it is zeroed before the completion runs.
  startTimer_ = clock_->startTimer(kMicStartWait, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->startTimer_ = 0;
    self->finishStart(nullptr);
  });
}

// Takes the callback out of the member first, because it may call start again and store a new one.
// It is called directly, as both callers already run from the main loop.
void MicRecorder::finishStart(std::exception_ptr error) {
  auto done = std::move(startDone_);
  startDone_ = nullptr;
  if (done) done(error);
}

// Sorts an exit by what the recorder was doing. An exit noticed after 300 ms fails the start, one
// after 10 s without a stop goes to onEndedByItself, and one after stop completes that stop.
void MicRecorder::captureExited(const std::shared_ptr<Capture>& capture) {
  if (capture == run_ && startTimer_) {
    clock_->cancelTimer(startTimer_);
    startTimer_ = 0;
    // Idle before the callback runs, so the callback may start a new recording at once.
    run_ = nullptr;
    stoppedAt_ = clock_->now();
    const std::string tail = joinLines(capture->tailLines());
    micLog().warning("mic recording failed: " + tail);
    finishStart(std::make_exception_ptr(
        ProcessFailure(currentTexts().microphoneUnavailable(), tail, std::nullopt)));
    return;
  }
  if (capture == run_) {
    // Ended by itself while recording (the sound server went away, or FFmpeg
    // needed longer than the start's wait to give up): idle again, and told.
    run_ = nullptr;
    stoppedAt_ = clock_->now();
    const std::string tail = joinLines(capture->tailLines());
    micLog().warning("mic recording failed: " + tail);
    if (onEndedByItself) {
      onEndedByItself(std::make_exception_ptr(
          ProcessFailure(currentTexts().microphoneUnavailable(), tail, std::nullopt)));
    }
    return;
  }
  // Several stops can be pending, since start is allowed right after stop; the capture pointer
  // tells which one this exit belongs to.
  for (auto it = stops_.begin(); it != stops_.end(); ++it) {
    if (it->capture != capture) continue;
    if (it->killTimer) clock_->cancelTimer(it->killTimer);
    // Moved out and erased before finishStop, because its callback may call stop again and change
    // stops_, which would invalidate the iterator.
    PendingStop stop = std::move(*it);
    stops_.erase(it);
    finishStop(stop);
    return;
  }
}

void MicRecorder::stop(Done done) {
  if (!run_) {
    postDone(std::move(done), nullptr);
    return;
  }
  // From here the capture is no longer run_, so its exit is treated as the end of a stop and not
  // as a failure.
  auto capture = std::move(run_);
  run_ = nullptr;
  stoppedAt_ = clock_->now();
  if (startTimer_) {
    // Stopped while starting: the start is over, and it did start.
    clock_->cancelTimer(startTimer_);
    startTimer_ = 0;
    postDone(std::move(startDone_), nullptr);
    startDone_ = nullptr;
  }
  if (!capture->exited) {
    // The "q" lets FFmpeg finish the file properly. A failed write or close means it may not have
    // been told, so SIGTERM follows.
    bool told = writeToChild(capture->stdinFd, "q");
    told = ::close(capture->stdinFd) == 0 && told;
    capture->stdinFd = -1;
    if (!told) ::kill(-capture->pid, SIGTERM);
  }
  // Keeps its own copy of the path, since a new start may replace outputPath_ before this child
  // has exited.
  PendingStop pending{capture, outputPath_, std::move(done)};
  if (capture->exited) {
    stops_.push_back(std::move(pending));
    // Answered later, like every completion.
    std::weak_ptr<MicRecorder> weak = weak_from_this();
    postToMain([weak, capture] {
      if (auto self = weak.lock()) self->captureExited(capture);
    });
    return;
  }
  std::weak_ptr<MicRecorder> weak = weak_from_this();
  pending.killTimer = clock_->startTimer(kMicStopWait, [weak, capture] {
    auto self = weak.lock();
    if (!self) return;
    // The timer has fired, so its id is cleared and captureExited will not cancel it later. The
    // stop stays pending until the killed child's exit arrives.
    for (auto& stop : self->stops_) {
      if (stop.capture == capture) stop.killTimer = 0;
    }
    if (!capture->exited) ::kill(-capture->pid, SIGKILL);
  });
  stops_.push_back(std::move(pending));
}

void MicRecorder::finishStop(PendingStop& stop) {
  std::error_code ec;
  const auto size = stop.path.empty() ? uintmax_t(0) : fs::file_size(stop.path, ec);
  std::exception_ptr error;
  // The file decides, not the exit code: 1024 bytes fail and 1025 pass. The error code is checked
  // as well, because file_size returns the largest value on failure, which would pass the size
  // test.
  if (stop.path.empty() || ec || size <= kMicMinimumBytes) {
    const std::string tail = joinLines(stop.capture->tailLines());
    micLog().warning("mic recording produced no audio: " + tail);
    error = std::make_exception_ptr(
        ProcessFailure(currentTexts().microphoneUnavailable(), tail, std::nullopt));
  }
  if (stop.done) stop.done(error);
}

}  // namespace tandrel
