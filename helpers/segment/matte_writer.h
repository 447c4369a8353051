#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_reader.h"

namespace segment {

// The FFmpeg command line that encodes 8-bit gray frames of width x height
// from standard input at `fps` into FFV1 gray in Matroska at `output`.
std::vector<std::string> ffmpegMatteArguments(const std::string& output, int width, int height,
                                              double fps);

// FFmpeg as a child encoding the frames written to it (same process group).
class MatteWriter {
 public:
  // Throws facetrack::FfmpegStartError.
  MatteWriter(const std::string& ffmpeg, const std::string& output, int width, int height,
              double fps);
  // Stops FFmpeg when it is still running and waits for it.
  ~MatteWriter();
  MatteWriter(const MatteWriter&) = delete;
  MatteWriter& operator=(const MatteWriter&) = delete;

  // False when FFmpeg no longer reads (it failed).
  bool write(const uint8_t* data, size_t size);
  // Ends the input and waits for FFmpeg: its exit status and last error line.
  facetrack::FfmpegEnd finish();

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  std::optional<facetrack::LastLineReader> errors_;
  std::optional<int> exitStatus_;
};

}  // namespace segment
