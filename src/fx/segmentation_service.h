#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel_token.h"
#include "core/main_loop.h"
#include "core/process_runner.h"
#include "core/setting_enums.h"
#include "core/tool_locator.h"
#include "timeline/clip_records.h"

namespace tandrel {

class JobProgress;
class JobQueue;
struct VideoClip;

// Frames a second and width of the mattes the segment helper makes.
inline constexpr int kMatteFps = 15;
inline constexpr int kMatteWidth = 512;

// The engine's name in the helper's arguments and the matte key: auto counts
// as modnet.
std::string_view segmentEngineRunName(SegmentEngine engine);

// The segment helper's command line: FFmpeg, the span, 15 frames a second,
// 512 wide, the engine, progress lines on, then the input and the output.
std::vector<std::string> segmentToolArguments(int64_t durationMs, const std::string& ffmpegPath,
                                              const std::string& outputPath, int64_t startMs,
                                              const std::string& inputPath, SegmentEngine engine);

// The localized message of a failed helper run: "Background removal
// failed: " and its last "segment:" line, or "Background removal failed".
std::string segmentFailureText(std::string_view stderrText);

// Runs the segment helper that cuts people out of a span of a video into a
// matte video. Immutable; any number of runs may go at once from worker
// threads.
class SegmentationService {
 public:
  // The model variable the helper reads, and the model's place beside it.
  static constexpr const char* kModelVariable = "TANDREL_SEGMENT_MODEL";
  static constexpr const char* kModelBesideHelper = "segment-models/modnet.onnx";

  SegmentationService(ToolLocator locator, ProcessRunner runner, SegmentEngine engine,
                      std::string platform = "linux");

  SegmentEngine engine() const { return engine_; }
  const std::string& platform() const { return platform_; }

  // Why no matte can be made, or none: vision is not on this system; for
  // modnet (and auto) the helper must be found and its model file exist.
  // Looks at files only, never runs a program: fine on the main loop.
  std::optional<std::string> unavailableReason() const;

  // The model file the helper will load; none without the helper.
  std::optional<std::filesystem::path> modelPath() const;

  // Writes the matte of [startMs, startMs + durationMs) of the source to
  // outputPath. Blocks its worker thread until the helper is done; reports
  // each progress line as a fraction of the span (clamped to 0..1) on this
  // thread. Throws ValidationFailure with the reason before starting
  // anything, BinaryNotFoundFailure, CancelledFailure (the helper's process
  // group is ended), and ProcessFailure with segmentFailureText.
  void run(const CancelToken& cancel, int64_t startMs, int64_t durationMs,
           const std::function<void(double)>& onProgress, const std::string& sourcePath,
           const std::string& outputPath) const;

 private:
  ToolLocator locator_;
  ProcessRunner runner_;
  SegmentEngine engine_;
  std::string platform_;
};

// The span a clip's matte covers: its source range with a second more on
// each side (never before 0).
struct MatteSpan {
  int64_t startMs = 0;
  int64_t durationMs = 0;
  bool operator==(const MatteSpan&) const = default;
};
MatteSpan matteSpanOf(const VideoClip& clip);

// The matte file of a span of a source in the project cache's "masks"
// folder: the SHA-1 of "source|start|duration|engine|15|512", ".mkv".
std::filesystem::path mattePathFor(const std::filesystem::path& cacheDir,
                                   const std::string& sourcePath, const MatteSpan& span,
                                   SegmentEngine engine);

// Where the helper writes before the matte is complete: the matte's path
// followed by ".part.mkv". Only the final name is ever read.
std::filesystem::path mattePartPath(const std::filesystem::path& mattePath);

// One matte to make.
struct MatteJob {
  std::string sourcePath;
  MatteSpan span;
  std::filesystem::path mattePath;
};

// The body of the matte job: progress 0 with "Finding people in the
// video…", the helper run into the unfinished ".part.mkv" file with the
// job's token (each fraction to the job and to onProgress, on the job's
// thread), then that file renamed to the matte. A failed run leaves no
// unfinished file behind.
std::function<void(JobProgress&)> segmentationJobBody(
    std::shared_ptr<const SegmentationService> service, MatteJob job,
    std::function<void(double)> onProgress = {});

// The clip's matte: at once when its file exists; else, when the service can
// run, a matte job (kind analyze, owned by the project) and its result.
// Main thread; onProgress and done run on the main loop. Fails with a plain
// error carrying the reason, or "The mask wasn't created" when the job ended
// without the file (failed or cancelled; the job keeps its own error).
void ensureBackgroundMatte(const std::filesystem::path& cacheDir, const std::string& projectId,
                           JobQueue& jobs, std::function<void(double)> onProgress,
                           std::shared_ptr<const SegmentationService> service,
                           const VideoClip& clip,
                           std::function<void(Result<BackgroundMatte>)> done);

}  // namespace tandrel
