#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/part_file.h"
#include "core/pause_signal.h"
#include "core/process_priority.h"
#include "core/process_runner.h"
#include "core/tool_locator.h"

namespace tandrel {

struct MediaProbe;

// One frame as raw RGB24: three bytes (red, green, blue) per pixel, rows top
// to bottom of width × 3 bytes. height counts whole rows; bytes of a partial
// last row stay in the buffer.
struct RgbFrame {
  int height = 0;
  std::vector<uint8_t> bytes;
  int width = 0;
  bool operator==(const RgbFrame&) const = default;
};

// Probes and frame grabs end after this long; renders have no limit.
inline constexpr std::chrono::seconds kMediaToolTimeout{120};

struct FfmpegRunOptions {
  ProcessPriority priority = ProcessPriority::normal;
  // FFmpeg's working folder, where relative names of the arguments resolve;
  // none keeps the application's own.
  std::optional<std::string> workingDirectory;
  // The job's pause signal: FFmpeg is suspended while it is set.
  std::optional<PauseSignal> pauseSignal;
  // Names the run in the log ("render <reel id>", ...).
  std::optional<std::string> logTag;
};

// The one way the application starts ffmpeg and ffprobe. Each call finds the
// program anew through the locator. Every operation blocks its calling
// (worker) thread; the service is immutable and thread-safe.
//
// FFmpeg runs with "-y": it truncates an existing output before it knows
// whether it can encode, so callers write into ffmpegPartPath (part_file.h)
// and rename on success.
class FfmpegService {
 public:
  explicit FfmpegService(ToolLocator locator, ProcessRunner runner = {},
                         std::chrono::milliseconds mediaToolTimeout = kMediaToolTimeout)
      : locator_(std::move(locator)), runner_(runner), mediaToolTimeout_(mediaToolTimeout) {}

  const ToolLocator& locator() const { return locator_; }
  const ProcessRunner& runner() const { return runner_; }
  // Throws BinaryNotFoundFailure when ffmpeg cannot be found.
  std::string ffmpegPath() const;

  // Runs ffmpeg with the base arguments "-hide_banner" "-nostdin" "-y"
  // "-progress" "pipe:1" "-nostats" before `arguments`, without a time-out.
  // onProgress gets each fraction 0..1 of the progress output (1.0 at the
  // end), on the calling thread. durationMs is the expected output length
  // (0 or below when unknown). Throws BinaryNotFoundFailure, CancelledFailure
  // or ProcessFailure (exit status and standard-error tail).
  void run(const std::vector<std::string>& arguments, const std::optional<CancelToken>& cancelToken,
           int64_t durationMs, const std::function<void(double)>& onProgress,
           const FfmpegRunOptions& options = {}) const;

  // Writes the source's sound as a 16 kHz mono 16-bit WAV for speech
  // recognition, at normal priority, overwriting `output` (a working file,
  // not one of the user's). durationMs is the source's length; onProgress
  // as for run.
  void extractSpeechAudio(const std::string& source, const std::string& output,
                          const std::optional<CancelToken>& cancelToken, int64_t durationMs,
                          const std::function<void(double)>& onProgress) const;

  // ffprobe's format and streams of a media file. Throws as run does, and
  // ProcessFailure for output that cannot be read or a time-out.
  MediaProbe probe(const std::string& path) const;

  // Writes the frame at atMs of input to the image file output (format from
  // its extension), `height` pixels high with an even width that keeps the
  // aspect ratio. The image goes through a part file, so a failed grab
  // leaves an existing output as it was; with ExistingTarget::keep a file
  // already at the output is never replaced (the grab fails instead).
  void extractFrame(const std::string& input, const std::string& output, int64_t atMs,
                    int height = 360, ExistingTarget existing = ExistingTarget::replace) const;

  // One frame of a regular file as RGB24, `width` pixels wide with an even
  // height that keeps the aspect ratio, read at seekMs (input seeking) or
  // the first frame without one. FFmpeg writes into a new "tandrel_frame…"
  // folder of the system's temporary folder, removed in every case, and ends
  // after the media tool time-out. Throws BinaryNotFoundFailure, the
  // runner's ProcessFailure, or a ProcessFailure with the frame-read text and
  // the details "no frame decoded from <path>" when the path is no regular
  // file or less than one row came out.
  RgbFrame grabRgbFrame(const std::string& path, std::optional<int64_t> seekMs,
                        int width = 240) const;

 private:
  ToolLocator locator_;
  ProcessRunner runner_;
  std::chrono::milliseconds mediaToolTimeout_;
};

}  // namespace tandrel
