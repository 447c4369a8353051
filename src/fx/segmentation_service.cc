/*
 * Makes a matte video of the people in a clip by running an external helper, and keeps it in a
 * cache file named after the request. ensureBackgroundMatte derives the span and path, answers at
 * once if the file exists, and otherwise queues a job whose body calls SegmentationService::run.
 * The helper writes to an unfinished name that is renamed only after it succeeds, so the final
 * file is the sign of success. The job works on its own thread, while progress and the answer
 * reach the caller on the main loop.
 */
#include "fx/segmentation_service.h"

#include <cmath>
#include <stdexcept>
#include <system_error>

#include "core/app_failure.h"
#include "core/cache_key.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "fx/face_tracker_tool.h"
#include "l10n/current_texts.h"
#include "timeline/overlay_items.h"

namespace tandrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSegmentLinePrefix = "segment:";

bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

// Since auto becomes modnet here, both choices give the same cache key, and a matte made under one
// is reused under the other.
std::string_view segmentEngineRunName(SegmentEngine engine) {
  return nameOf(engine == SegmentEngine::auto_ ? SegmentEngine::modnet : engine);
}

std::vector<std::string> segmentToolArguments(int64_t durationMs, const std::string& ffmpegPath,
                                              const std::string& outputPath, int64_t startMs,
                                              const std::string& inputPath, SegmentEngine engine) {
  // The parameters name the output before the input, the reverse of the command line. Both are
  // strings, so the compiler won't catch a swap.
  return {"--ffmpeg",   ffmpegPath,
          "--start",    std::to_string(startMs),
          "--duration", std::to_string(durationMs),
          "--fps",      std::to_string(kMatteFps),
          "--width",    std::to_string(kMatteWidth),
          "--engine",   std::string(segmentEngineRunName(engine)),
          "--progress", inputPath,
          outputPath};
}

std::string segmentFailureText(std::string_view stderrText) {
  const std::string_view line = lastLineStartingWith(stderrText, kSegmentLinePrefix);
  if (line.empty()) return currentTexts().backgroundRemovalFailed();
  return currentTexts().backgroundRemovalFailedWithReason(std::string(line));
}

SegmentationService::SegmentationService(ToolLocator locator, ProcessRunner runner,
                                         SegmentEngine engine, std::string platform)
    : locator_(std::move(locator)),
      runner_(runner),
      engine_(engine),
      platform_(std::move(platform)) {}

std::optional<fs::path> SegmentationService::modelPath() const {
  // An empty variable counts as unset. A set one wins even without a helper, and its file isn't
  // checked here; unavailableReason does that.
  if (const auto chosen = locator_.environment.find(kModelVariable);
      chosen != locator_.environment.end() && !chosen->second.empty()) {
    return fs::path(chosen->second);
  }
  const auto helper = locator_.find(Tool::segment);
  if (!helper) return std::nullopt;
  // The helper looks beside its own resolved executable.
  std::error_code error;
  // The helper may be a symbolic link, and the model lies beside the real file, not the link. If
  // resolving fails, the path as found is used.
  fs::path resolved = fs::canonical(*helper, error);
  if (error) resolved = *helper;
  return resolved.parent_path() / kModelBesideHelper;
}

std::optional<std::string> SegmentationService::unavailableReason() const {
  const AppLocalizations& texts = currentTexts();
  if (engine_ == SegmentEngine::vision) return texts.segmentAppleVisionMacOnly();
  // The helper is looked for before the model, because modelPath can answer from the environment
  // variable alone and would hide a missing helper.
  if (!locator_.find(Tool::segment)) return texts.segmentProgramNotFound();
  const auto model = modelPath();
  if (!model || !isRegularFile(*model)) return texts.segmentModnetUnavailable();
  return std::nullopt;
}

void SegmentationService::run(const CancelToken& cancel, int64_t startMs, int64_t durationMs,
                              const std::function<void(double)>& onProgress,
                              const std::string& sourcePath, const std::string& outputPath) const {
  if (const auto reason = unavailableReason()) throw ValidationFailure(*reason);
  const std::string program = locator_.require(Tool::segment);
  const std::string ffmpeg = locator_.require(Tool::ffmpeg);

  ProcessRunOptions options;
  options.priority = ProcessPriority::normal;
  options.cancelToken = cancel;
  options.captureStdout = false;
  if (onProgress) {
    // The face tracker's progress lines: the fraction of the span covered.
    options.onStderrLine = [&](const std::string& line) {
      if (const auto fraction = faceTrackerProgress(line, startMs, startMs + durationMs))
        onProgress(*fraction);
    };
  }
  try {
    runner_.run(program,
                segmentToolArguments(durationMs, ffmpeg, outputPath, startMs, sourcePath, engine_),
                options);
  } catch (const ProcessFailure& failure) {
    // Only the message changes; the details and exit code carry over for callers. Other exception
    // types pass through as they are.
    throw ProcessFailure(segmentFailureText(failure.details().value_or("")), failure.details(),
                         failure.exitCode());
  }
}

MatteSpan matteSpanOf(const VideoClip& clip) {
  // With sourceIn 400 and a source span of 3000, the start is held at 0 and the end is 4400, so
  // the duration is 4400, not 5000.
  const int64_t start = std::max<int64_t>(clip.sourceIn - 1000, 0);
  const int64_t end = clip.sourceIn + clip.sourceSpanMs() + 1000;
  return {start, end - start};
}

fs::path mattePathFor(const fs::path& cacheDir, const std::string& sourcePath,
                      const MatteSpan& span, SegmentEngine engine) {
  // A new option that alters the helper's output must be added here too, or mattes made without it
  // would be found and reused.
  const std::string key = sourcePath + "|" + std::to_string(span.startMs) + "|" +
                          std::to_string(span.durationMs) + "|" +
                          std::string(segmentEngineRunName(engine)) + "|" +
                          std::to_string(kMatteFps) + "|" + std::to_string(kMatteWidth);
  return cacheDir / "masks" / (sha1Hex(key) + ".mkv");
}

fs::path mattePartPath(const fs::path& mattePath) {
  // Appending turns abc.mkv into abc.mkv.part.mkv in the same folder, so the later rename never
  // has to cross file systems.
  fs::path part = mattePath;
  part += ".part.mkv";
  return part;
}

std::function<void(JobProgress&)> segmentationJobBody(
    std::shared_ptr<const SegmentationService> service, MatteJob job,
    std::function<void(double)> onProgress) {
  return [service = std::move(service), job = std::move(job),
          onProgress = std::move(onProgress)](JobProgress& progress) {
    progress.report(currentTexts().stageFindingPeople(), 0.0);
    const fs::path part = mattePartPath(job.mattePath);
    try {
      service->run(
          progress.cancelToken(), job.span.startMs, job.span.durationMs,
          [&](double fraction) {
            progress.report(std::nullopt, fraction);
            if (onProgress) onProgress(fraction);
          },
          job.sourcePath, part.string());
      std::error_code error;
      fs::rename(part, job.mattePath, error);
      if (error) throw FileSystemFailure(currentTexts().maskNotCreated(), error.message());
    } catch (...) {
      // Reached after a failed or cancelled run and after a failed rename. Removal errors are
      // dropped so that the first exception leaves the job.
      std::error_code ignored;
      fs::remove(part, ignored);
      throw;
    }
  };
}

void ensureBackgroundMatte(const fs::path& cacheDir, const std::string& projectId, JobQueue& jobs,
                           std::function<void(double)> onProgress,
                           std::shared_ptr<const SegmentationService> service,
                           const VideoClip& clip,
                           std::function<void(Result<BackgroundMatte>)> done) {
  const MatteSpan span = matteSpanOf(clip);
  const fs::path matte = mattePathFor(cacheDir, clip.path, span, service->engine());
  const BackgroundMatte result{matte.string(), span.startMs, span.durationMs};
  const auto fail = [&done](const std::string& reason) {
    done(Result<BackgroundMatte>::failure(std::make_exception_ptr(std::runtime_error(reason))));
  };
  // Checked before the service is asked, so a cached matte stays usable without the helper or
  // model. done then runs inside this call.
  if (isRegularFile(matte)) return done(Result<BackgroundMatte>::success(result));
  if (const auto reason = service->unavailableReason()) return fail(*reason);
  std::error_code error;
  fs::create_directories(matte.parent_path(), error);
  if (error) return fail(currentTexts().maskNotCreated());

  // Called on the job's thread. Each post carries its own copy of onProgress, so a queued fraction
  // doesn't depend on the job's body still existing.
  auto toMain = [onProgress = std::move(onProgress)](double fraction) {
    if (onProgress) postToMain([onProgress, fraction] { onProgress(fraction); });
  };
  const EnqueuedJob job = jobs.enqueue(
      segmentationJobBody(service, MatteJob{clip.path, span, matte}, std::move(toMain)), projectId,
      JobKind::analyze,
      currentTexts().removeBackgroundJobTitle(fs::path(clip.path).filename().string()));

  // Waits on the queue's news rather than a worker: the job runs long.
  struct Waiting {
    int listener = 0;
    // Set before done is called, so later queue changes can't answer twice.
    bool answered = false;
  };
  auto waiting = std::make_shared<Waiting>();
  // Runs on changes of the whole queue, so it returns at once while this job is unfinished; the
  // zero wait only polls. jobs is held by reference and must outlive the listener.
  auto onChange = [&jobs, waiting, finished = job.finished, matte, result, done] {
    if (waiting->answered ||
        finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return;
    }
    waiting->answered = true;
    if (waiting->listener != 0) jobs.removeListener(waiting->listener);
    // The file decides, not the job's outcome: the future is only polled and its result never
    // read.
    if (isRegularFile(matte)) return done(Result<BackgroundMatte>::success(result));
    done(Result<BackgroundMatte>::failure(
        std::make_exception_ptr(std::runtime_error(currentTexts().maskNotCreated()))));
  };
  waiting->listener = jobs.addListener(onChange);
  // A job may end before its first change reaches the listener.
  onChange();
}

}  // namespace tandrel
