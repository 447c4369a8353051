/*
 * Runs FFmpeg as a child process and turns its stdout into RGB frames taken one at a time.
 * FrameReader starts the child on two pipes: one thread parses PAM images into a bounded queue,
 * while LastLineReader's thread drains stderr and keeps the latest non-blank line. next() pops a
 * frame and recycle() returns its buffer for reuse. mutex_ guards the queue, spare buffers and
 * flags, and changed_ wakes either side. finish() joins the frame thread, so first take frames
 * until next() returns none, or call stop(); otherwise a full queue can hold the join forever.
 */
#include "frame_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace facetrack {

namespace {

// Whole-number arithmetic keeps the milliseconds exact: 61005 becomes "61.005". Expects ms of zero
// or more.
std::string seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text;
}

// Buffered reads from a pipe.
class PipeInput {
 public:
  // The descriptor is only borrowed; its owner closes it after the reading thread has ended.
  explicit PipeInput(int fd) : fd_(fd) {}

  // False at the end of the stream.
  bool readExact(uint8_t* out, size_t size) {
    // A 1920 x 1080 frame is 6,220,800 bytes, so it takes at least 95 fills of the 64 KiB buffer.
    while (size > 0) {
      if (begin_ == end_ && !fill()) return false;
      const size_t n = std::min(size, end_ - begin_);
      std::memcpy(out, buffer_ + begin_, n);
      begin_ += n;
      out += n;
      size -= n;
    }
    return true;
  }

  // One line without its "\n"; none at the end of the stream.
  std::optional<std::string> readLine(size_t limit) {
    std::string line;
    for (;;) {
      if (begin_ == end_ && !fill()) {
        // A last line without "\n" is still returned; the call after it reports the end.
        if (line.empty()) return std::nullopt;
        return line;
      }
      const auto* start = buffer_ + begin_;
      const auto* newline = static_cast<const uint8_t*>(std::memchr(start, '\n', end_ - begin_));
      const size_t n = newline ? size_t(newline - start) : end_ - begin_;
      // Past the limit, text is consumed but dropped, so an endless line cannot grow memory.
      if (line.size() < limit)
        line.append(reinterpret_cast<const char*>(start), std::min(n, limit));
      begin_ += n;
      if (newline) {
        ++begin_;
        return line;
      }
    }
  }

 private:
  // Call only when the buffer is used up, since it overwrites from the start. A read error counts
  // as the end of the stream.
  bool fill() {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n > 0) {
        begin_ = 0;
        end_ = size_t(n);
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  }

  int fd_;
  uint8_t buffer_[1 << 16];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// The size of an RGB PAM frame from its header lines ("P7" ... "ENDHDR");
// none when the header is not one.
std::optional<std::pair<int, int>> readPamHeader(PipeInput& input, bool& atEnd) {
  auto magic = input.readLine(16);
  // Tells a normal end between two frames from bytes that are not a PAM header.
  atEnd = !magic;
  if (!magic || *magic != "P7") return std::nullopt;
  int width = 0, height = 0, depth = 0, maxval = 0;
  for (int lines = 0; lines < 16; ++lines) {
    const auto line = input.readLine(64);
    if (!line) return std::nullopt;
    if (*line == "ENDHDR") {
      // Depth 3 and maxval 255 mean one byte per channel, which the caller's width x height x 3
      // relies on. The size cap bounds that buffer at about 805 MB.
      if (depth != 3 || maxval != 255 || width <= 0 || height <= 0 || width > 16384 ||
          height > 16384) {
        return std::nullopt;
      }
      return std::make_pair(width, height);
    }
    char key[16];
    int value = 0;
    // Lines without a number, such as "TUPLTYPE RGB", are skipped.
    if (std::sscanf(line->c_str(), "%15s %d", key, &value) != 2) continue;
    const std::string name = key;
    if (name == "WIDTH") width = value;
    if (name == "HEIGHT") height = value;
    if (name == "DEPTH") depth = value;
    if (name == "MAXVAL") maxval = value;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> ffmpegFrameArguments(const std::string& video, int64_t startMs,
                                              int64_t durationMs, double fps, int scaleWidth) {
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.6g", fps);
  const std::string scale =
      scaleWidth > 0 ? ",scale=" + std::to_string(scaleWidth) + ":-2" : std::string();
  // "-ss" and "-t" stand before "-i" so they seek and limit the input. "file:" keeps a colon in
  // the path from being read as a protocol. A scale height of -2 keeps the aspect ratio with an
  // even number of rows.
  return {"-nostdin",
          "-loglevel",
          "error",
          "-ss",
          seconds(startMs),
          "-t",
          seconds(durationMs),
          "-i",
          "file:" + video,
          "-an",
          "-sn",
          "-dn",
          "-vf",
          std::string("fps=") + rate + scale + ",format=rgb24",
          "-f",
          "image2pipe",
          "-c:v",
          "pam",
          "pipe:1"};
}

pid_t spawnFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& arguments, int in,
                  int out, int err) {
  std::vector<std::string> argv = {ffmpeg};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[3] = {in, out, err};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] >= 0) {
      // The duplicate loses close-on-exec, so the child keeps 0 to 2 while the original pipe ends
      // vanish at exec.
      posix_spawn_file_actions_adddup2(&actions, fds[target], target);
    } else {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                       target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored and blocked signals survive exec; resetting them lets SIGTERM from stop() and a closed
  // pipe end FFmpeg.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed =
      ::posix_spawnp(&pid, ffmpeg.c_str(), &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns its error code instead of setting errno.
  if (failed != 0) throw FfmpegStartError(std::strerror(failed));
  return pid;
}

// Follows the shell's convention: death by SIGTERM (15) gives 143.
int waitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 128 + SIGKILL;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

LastLineReader::LastLineReader(int fd) : fd_(fd) {
  thread_ = std::thread([this] {
    PipeInput input(fd_);
    while (const auto line = input.readLine(1000)) {
      const auto first = line->find_first_not_of(" \t\r");
      if (first == std::string::npos) continue;
      std::lock_guard lock(mutex_);
      lastLine_ = line->substr(first, line->find_last_not_of(" \t\r") - first + 1);
    }
  });
}

LastLineReader::~LastLineReader() { finish(); }

// Joining comes before closing because the thread still reads the descriptor. It waits until the
// write end of stderr is closed. Repeated calls are harmless and return the same line.
std::string LastLineReader::finish() {
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  std::lock_guard lock(mutex_);
  return lastLine_;
}

FrameReader::FrameReader(const std::string& ffmpeg, const std::vector<std::string>& arguments,
                         size_t capacity)
    : capacity_(capacity) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw FfmpegStartError(std::strerror(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    throw FfmpegStartError(std::strerror(errno));
  }
  try {
    pid_ = spawnFfmpeg(ffmpeg, arguments, -1, out[1], err[1]);
  } catch (...) {
    // The destructor does not run when the constructor throws, so all four ends are closed here.
    for (const int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    throw;
  }
  ::close(out[1]);
  ::close(err[1]);
  // With the parent's write ends closed above, the child's exit shows up as end of stream.
  stdoutFd_ = out[0];
  errors_.emplace(err[0]);
  frameThread_ = std::thread([this] { readFrames(); });
}

FrameReader::~FrameReader() {
  stop();
  finish();
}

void FrameReader::readFrames() {
  PipeInput input(stdoutFd_);
  for (;;) {
    bool atEnd = false;
    const auto size = readPamHeader(input, atEnd);
    if (!size) {
      std::lock_guard lock(mutex_);
      // A stream cut short by stop() is not reported as unreadable.
      unreadable_ = !atEnd && !stopping_;
      break;
    }
    Frame frame{size->first, size->second, {}};
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        frame.rgb = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    frame.rgb.resize(size_t(frame.width) * size_t(frame.height) * 3);
    if (!input.readExact(frame.rgb.data(), frame.rgb.size())) {
      std::lock_guard lock(mutex_);
      unreadable_ = !stopping_;
      break;
    }
    std::unique_lock lock(mutex_);
    // While this waits, the pipe fills and FFmpeg stalls, so at most capacity_ frames queue up
    // plus the one in hand. Capacity must be at least 1.
    changed_.wait(lock, [this] { return stopping_ || frames_.size() < capacity_; });
    // Leaving the loop releases this lock before the mutex is taken again below.
    if (stopping_) break;
    frames_.push_back(std::move(frame));
    changed_.notify_all();
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

std::optional<Frame> FrameReader::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !frames_.empty() || ended_; });
  // Frames queued before the end are still handed out; none means ended and empty.
  if (frames_.empty()) return std::nullopt;
  Frame frame = std::move(frames_.front());
  frames_.pop_front();
  changed_.notify_all();
  return frame;
}

void FrameReader::recycle(Frame&& frame) {
  std::lock_guard lock(mutex_);
  if (spare_.size() < capacity_) spare_.push_back(std::move(frame.rgb));
}

void FrameReader::stop() {
  {
    std::lock_guard lock(mutex_);
    if (ended_ && exitStatus_) return;
    stopping_ = true;
    changed_.notify_all();
  }
  // Once the child has been reaped its pid may belong to another process, so no signal is sent.
  if (pid_ > 0 && !exitStatus_) ::kill(pid_, SIGTERM);
}

FfmpegEnd FrameReader::finish() {
  if (frameThread_.joinable()) frameThread_.join();
  if (stdoutFd_ >= 0) {
    // Unread output no longer matters: FFmpeg ends on the closed pipe.
    ::close(stdoutFd_);
    stdoutFd_ = -1;
  }
  // The stored status keeps a second finish() from waiting on the same pid again.
  if (pid_ > 0 && !exitStatus_) exitStatus_ = waitForExit(pid_);
  const std::string lastLine = errors_ ? errors_->finish() : std::string();
  std::lock_guard lock(mutex_);
  return {exitStatus_.value_or(0), lastLine, unreadable_};
}

}  // namespace facetrack
