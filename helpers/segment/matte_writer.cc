/*
 * Feeds raw gray frames through a pipe to an FFmpeg child that encodes them. The constructor
 * connects the child's input and error output, write sends pixels, and finish closes the input and
 * collects the exit status. The status is stored once known, so the destructor neither signals nor
 * waits for a child that has already ended.
 */
#include "matte_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace segment {

std::vector<std::string> ffmpegMatteArguments(const std::string& output, int width, int height,
                                              double fps) {
  char rate[32];
  // Six significant digits: 30000/1001 becomes "29.97".
  std::snprintf(rate, sizeof rate, "%.6g", fps);
  // Raw video has no header, so format, size and rate must precede the input. The "file:" prefix
  // keeps a colon in the path from being read as a protocol.
  return {
      "-loglevel",     "error", "-f",          "rawvideo",
      "-pix_fmt",      "gray",  "-video_size", std::to_string(width) + "x" + std::to_string(height),
      "-framerate",    rate,    "-i",          "pipe:0",
      "-an",           "-c:v",  "ffv1",        "-pix_fmt",
      "gray",          "-f",    "matroska",    "-y",
      "file:" + output};
}

MatteWriter::MatteWriter(const std::string& ffmpeg, const std::string& output, int width,
                         int height, double fps) {
  int in[2], err[2];
  // Close-on-exec matters for in[1]: a copy left open in a child would keep FFmpeg from seeing the
  // end of its input.
  if (::pipe2(in, O_CLOEXEC) != 0) throw facetrack::FfmpegStartError(std::strerror(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw facetrack::FfmpegStartError(std::strerror(errno));
  }
  try {
    pid_ = facetrack::spawnFfmpeg(ffmpeg, ffmpegMatteArguments(output, width, height, fps), in[0],
                                  -1, err[1]);
  } catch (...) {
    for (const int fd : {in[0], in[1], err[0], err[1]}) ::close(fd);
    throw;
  }
  ::close(in[0]);
  ::close(err[1]);
  stdinFd_ = in[1];
  // Takes over err[0]. It sees the end of the errors only because this process has closed its own
  // copy of err[1].
  errors_.emplace(err[0]);
}

MatteWriter::~MatteWriter() {
  if (pid_ > 0 && !exitStatus_) ::kill(pid_, SIGTERM);
  finish();
}

// A pipe may accept only part of a frame, so the loop advances by what was taken. A vanished
// FFmpeg shows up as an error only while SIGPIPE is ignored, as main arranges.
bool MatteWriter::write(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (stdinFd_ < 0) return false;
    const ssize_t n = ::write(stdinFd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // EPIPE: FFmpeg has gone
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

facetrack::FfmpegEnd MatteWriter::finish() {
  // Must come before the wait: FFmpeg reads until its input ends, so with the pipe open both sides
  // would wait for ever.
  if (stdinFd_ >= 0) {
    ::close(stdinFd_);
    stdinFd_ = -1;
  }
  if (pid_ > 0 && !exitStatus_) exitStatus_ = facetrack::waitForExit(pid_);
  const std::string lastLine = errors_ ? errors_->finish() : std::string();
  return {exitStatus_.value_or(0), lastLine, false};
}

}  // namespace segment
