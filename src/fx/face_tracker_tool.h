#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel_token.h"
#include "core/pause_signal.h"
#include "core/process_runner.h"
#include "core/tool_locator.h"
#include "fx/face_track.h"

namespace tandrel {

// The face tracker's command line: FFmpeg's path, the span in ms, three
// samples a second, progress lines on, the video last.
std::vector<std::string> faceTrackerArguments(const std::string& ffmpegPath, int64_t startMs,
                                              int64_t endMs, const std::string& videoPath);

// The last line of a helper's standard error (trimmed) that starts with the
// prefix ("facetrack:", "segment:"); empty when none does.
std::string_view lastLineStartingWith(std::string_view stderrText, std::string_view prefix);

// The localized message for a failed tracker run, from the last
// "facetrack:" line of its standard error.
std::string faceTrackerErrorText(std::string_view stderrText);

// The fraction of the span [startMs, endMs] that a tracker progress line
// ("progress tMs=<n>", blanks around it allowed) reports, clamped to 0..1;
// none for other lines.
std::optional<double> faceTrackerProgress(std::string_view line, int64_t startMs, int64_t endMs);

// Runs the face-tracking helper over one span of one video. Holds only its
// locator and runner; any number of tracks may run at once from several
// threads.
class FaceTrackerTool {
 public:
  FaceTrackerTool(ToolLocator locator, ProcessRunner runner)
      : locator_(std::move(locator)), runner_(runner) {}

  // The helper's path; throws BinaryNotFoundFailure.
  std::string toolPath() const;

  // Blocks the calling worker thread until the helper is done (no time-out;
  // the token cancels, the pause signal stops and resumes the helper).
  // `onProgress` runs on this thread, once per progress line, in line
  // order. Throws ValidationFailure when start >= end (before
  // looking up any program), BinaryNotFoundFailure, CancelledFailure, and
  // ProcessFailure for a failed run or an unreadable result.
  FaceTrackData track(const std::string& videoPath, int64_t startMs, int64_t endMs,
                      const std::function<void(double)>& onProgress = {},
                      const std::optional<CancelToken>& cancel = std::nullopt,
                      const std::optional<PauseSignal>& pause = std::nullopt) const;

 private:
  ToolLocator locator_;
  ProcessRunner runner_;
};

}  // namespace tandrel
