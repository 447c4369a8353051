#pragma once

#include <sys/types.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/timer_clock.h"
#include "core/tool_locator.h"

namespace tandrel {

// FFmpeg's input arguments for a PulseAudio source ("default" when none is
// named). PipeWire's pulse server answers them too.
std::vector<std::string> pulseInputArgs(const std::optional<std::string>& device = std::nullopt);

// The capture's arguments: the default source as 48 kHz mono 16-bit WAV.
std::vector<std::string> micRecordingArguments(const std::string& outputPath);

// Records the default PulseAudio source into a WAV file through an FFmpeg
// child that runs until stop() sends it "q". The child is started directly
// (no time-out), with its standard input on a pipe; a reader thread keeps the
// last 40 lines of its standard error and drops its standard output. Quit
// ends it like every ProcessRunner child, and it dies with the program.
//
// Main thread only. Completions arrive on the main loop, never inside the
// call; the recorder stays alive until a pending one has run (hold it in a
// shared_ptr: a discard may outlive its dialog).
class MicRecorder : public std::enable_shared_from_this<MicRecorder> {
 public:
  // Null on success, else the failure.
  using Done = std::function<void(std::exception_ptr)>;

  static std::shared_ptr<MicRecorder> create(ToolLocator locator,
                                             std::shared_ptr<TimerClock> clock = {});
  ~MicRecorder();
  MicRecorder(const MicRecorder&) = delete;
  MicRecorder& operator=(const MicRecorder&) = delete;

  // Starts recording into path (its folder is made). Done once FFmpeg has run
  // for 700 ms; an exit before then, whatever its code, fails with the
  // microphone text (ProcessFailure, FFmpeg's last lines as details). A
  // missing FFmpeg fails with BinaryNotFoundFailure. Nothing when already
  // recording.
  void start(const std::string& path, Done done);
  // Ends the recording: "q" on FFmpeg's input, SIGTERM when that cannot be
  // written, SIGKILL after 5 s. Fails with the microphone text when the file
  // is missing or not over 1024 bytes. Idle again at once.
  void stop(Done done);

  // Called when FFmpeg exits while recording without being stopped (after a
  // successful start): the recorder is idle again, and the failure carries
  // the microphone text with FFmpeg's last lines. The file stays.
  Done onEndedByItself;

  bool isRecording() const { return run_ != nullptr; }
  // Time of the current recording, or the length of the last one; zero
  // before the first.
  std::chrono::milliseconds elapsed() const;
  // FFmpeg's last lines (at most 40) of the current or last run.
  std::vector<std::string> errorTail() const;
  const std::string& outputPath() const { return outputPath_; }
  // The running FFmpeg's pid; -1 when idle.
  pid_t pid() const;

  struct Capture;

 private:
  MicRecorder(ToolLocator locator, std::shared_ptr<TimerClock> clock);
  void captureExited(const std::shared_ptr<Capture>& capture);
  void finishStart(std::exception_ptr error);

  ToolLocator locator_;
  std::shared_ptr<TimerClock> clock_;
  // The running capture; null when idle.
  std::shared_ptr<Capture> run_;
  // The capture of the current or last run (its error tail).
  std::shared_ptr<Capture> last_;
  std::string outputPath_;
  std::optional<TimerClock::TimePoint> startedAt_;
  std::optional<TimerClock::TimePoint> stoppedAt_;
  Done startDone_;
  TimerClock::TimerId startTimer_ = 0;
  // Stops waiting for their capture to exit, by capture.
  struct PendingStop {
    std::shared_ptr<Capture> capture;
    std::string path;
    Done done;
    TimerClock::TimerId killTimer = 0;
  };
  void finishStop(PendingStop& stop);
  std::vector<PendingStop> stops_;
};

}  // namespace tandrel
