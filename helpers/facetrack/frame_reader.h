#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace facetrack {

// One decoded frame, RGB 8 bits per channel, rows packed.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// FFmpeg could not be started (the program is missing or not executable).
class FfmpegStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How FFmpeg ended: its exit status (128 + the signal when a signal ended it)
// and the last non-empty line it wrote to standard error.
struct FfmpegEnd {
  int exitStatus = 0;
  std::string lastLine;
  // A frame header that is not the PAM FFmpeg writes.
  bool unreadableStream = false;
};

// Starts FFmpeg as a child in this process's group (so a group signal
// reaches it) with the descriptors as its standard input, output and error
// (-1: /dev/null), SIGPIPE and SIGTERM at their defaults. Throws
// FfmpegStartError (the program is missing or not executable).
pid_t spawnFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& arguments, int in,
                  int out, int err);

// Waits for a child; its exit status, or 128 + the signal that ended it.
int waitForExit(pid_t pid);

// Reads the lines of a descriptor on a thread of its own until its end and
// keeps the last non-empty one, trimmed. Owns the descriptor.
class LastLineReader {
 public:
  explicit LastLineReader(int fd);
  // Waits for the end of the input.
  ~LastLineReader();
  LastLineReader(const LastLineReader&) = delete;
  LastLineReader& operator=(const LastLineReader&) = delete;

  // Waits for the end of the input; the last line.
  std::string finish();

 private:
  int fd_;
  std::mutex mutex_;
  std::string lastLine_;
  std::thread thread_;
};

// The FFmpeg command line that decodes [startMs, startMs + durationMs) of
// the video at `fps` frames a second into RGB PAM frames on standard output;
// with a scale width, scaled to it (the height kept in proportion, even).
std::vector<std::string> ffmpegFrameArguments(const std::string& video, int64_t startMs,
                                              int64_t durationMs, double fps, int scaleWidth = 0);

// Runs FFmpeg as a child (same process group, standard input on /dev/null)
// and reads its frames on a thread of its own into a queue of `capacity`
// frames, so that decoding runs ahead of the consumer. `next` and `recycle`
// are for one consumer thread; `pid` may be read from a signal handler.
class FrameReader {
 public:
  // Throws FfmpegStartError.
  FrameReader(const std::string& ffmpeg, const std::vector<std::string>& arguments,
              size_t capacity = 2);
  // Stops FFmpeg when it is still running and waits for it.
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame, or none once the stream has ended.
  std::optional<Frame> next();
  // Hands a used frame's buffer back for the next frame.
  void recycle(Frame&& frame);
  // Waits for FFmpeg to end (call after `next` gave none).
  FfmpegEnd finish();

  pid_t pid() const { return pid_; }

 private:
  void readFrames();
  void stop();

  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::optional<LastLineReader> errors_;
  size_t capacity_;
  // Guarded by mutex_: frames_, spare_, ended_, stopping_, unreadable_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> frames_;
  std::vector<std::vector<uint8_t>> spare_;
  bool ended_ = false;
  bool stopping_ = false;
  bool unreadable_ = false;
  std::optional<int> exitStatus_;
  std::thread frameThread_;
};

}  // namespace facetrack
