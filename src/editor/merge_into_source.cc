/*
 * Renders the selected run of segments to one video, adds that video to the project as a source
 * and puts a compound clip in the run's place. The work is a chain of asynchronous steps: project
 * lookup, queued render, asset row, transcript from the caption words, media analysis, then the
 * change to the timeline. It works on copies of the reel and composition taken at the start and
 * compares them with the live ones at the end. The render body runs on the job's thread and passes
 * its result through a record guarded by a mutex; the callbacks keep the merge alive between
 * steps.
 */
#include "editor/merge_into_source.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/guarded_action.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/job_progress.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_folders.h"
#include "core/project_repository.h"
#include "core/shell_providers.h"
#include "core/uuid.h"
#include "editor/editor_import_host.h"
#include "l10n/current_texts.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "render/render_options.h"
#include "render/render_providers.h"
#include "render/render_service.h"
#include "timeline/caption_words.h"
#include "timeline/ops/compound_clips.h"
#include "timeline/ops/selection.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_cuts.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

using Done = std::function<void(Result<void>)>;

Result<void> mergeFailure(const std::string& text) {
  return Result<void>::failure(std::make_exception_ptr(ValidationFailure(text)));
}

// Calls `done` on the main loop once the future is ready: asked again at
// every change of the queue, never blocking the loop.
void whenQueueJobEnds(const std::shared_ptr<JobQueue>& queue, std::shared_future<void> finished,
                      std::function<void()> done) {
  // The callback needs its own listener id to unregister, but the id exists only once addListener
  // has returned; this shared cell carries it across, with 0 for no id yet.
  auto listener = std::make_shared<int>(0);
  auto ended = std::make_shared<bool>(false);
  // Holds the queue weakly: the queue stores this callback, and a strong pointer would make the
  // queue keep itself alive.
  auto check = [queue = std::weak_ptr<JobQueue>(queue), finished, done = std::move(done), listener,
                ended] {
    // The zero wait only polls. The flag keeps `done` to one call, as the queue can notify again
    // before the posted removal has run.
    if (*ended || finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    *ended = true;
    if (auto q = queue.lock(); q && *listener != 0) {
      const int id = std::exchange(*listener, 0);
      // Not from inside the queue's own notification loop.
      postToMain([q, id] { q->removeListener(id); });
    }
    done();
  };
  *listener = queue->addListener(check);
  // The job may have ended before its first change reaches the listener.
  check();
}

// The segments with the ids, in the given order, with their settings; none
// when one is missing.
struct MergedRun {
  // The two lists run in parallel: settings[i] belongs to segments[i].
  std::vector<ReelSegment> segments;
  std::vector<SegmentSettings> settings;
  // Compares by value, so a changed segment or setting within the run makes two runs differ even
  // when the ids are the same.
  bool operator==(const MergedRun&) const = default;
};

// With the order a, b, c the ids b, c lie at 1 and 2 and form a run. Once x is moved between them
// they lie at 1 and 3, and the result is none; so it is for a repeated or reversed id.
std::optional<MergedRun> mergedRunOf(const Reel& reel, const ReelComposition& composition,
                                     const std::vector<std::string>& ids) {
  const std::vector<ReelSegment> ordered = orderedSegments(reel.segments.toVector());
  MergedRun run;
  std::optional<size_t> previous;
  for (const std::string& id : ids) {
    const auto it = std::find_if(ordered.begin(), ordered.end(),
                                 [&](const ReelSegment& s) { return s.id == id; });
    if (it == ordered.end()) return std::nullopt;
    const auto at = static_cast<size_t>(it - ordered.begin());
    // Still one run in the same order.
    if (previous && at != *previous + 1) return std::nullopt;
    previous = at;
    run.segments.push_back(*it);
    run.settings.push_back(composition.segmentSettings(id));
  }
  return run;
}

// One merge, from the render to the compound. Holds the host only through
// its token.
struct SegmentMerge : std::enable_shared_from_this<SegmentMerge> {
  EditorImportHost* host = nullptr;
  std::weak_ptr<bool> token;
  std::string projectId;
  std::vector<std::string> ids;
  // The reel and composition as they were when the merge began: the render and the transcript are
  // made from them, and fold measures the live timeline against them.
  Reel reel;
  ReelComposition composition;
  // Chosen before the render so that the file name, the asset row and the stored transcript all
  // carry the same id.
  std::string sourceId = newUuidV4();
  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<const TranscriptRepository> transcripts;
  std::shared_ptr<JobQueue> queue;
  std::shared_ptr<RenderService> render;
  std::shared_ptr<MediaImportService> imports;
  // What the render job's body leaves behind. The queue may tell that a
  // cancelled job ended while its body still stops FFmpeg, so the main loop
  // reads the record only once the body has ended (or never started).
  struct RenderOutcome {
    std::mutex mutex;
    bool started = false;
    bool ended = false;
    std::optional<std::string> path;
    // The failure's user message, none for a cancel. Read as text: the
    // exception itself belongs to the job's thread and then the queue
    // (rethrowing one exception on two threads at once is a race).
    std::optional<std::string> failure;
  };
  std::shared_ptr<RenderOutcome> outcome = std::make_shared<RenderOutcome>();
  std::string renderJobId;
  // Two callers reach renderSettled, the queue watcher and the body's own post; this lets just one
  // of them continue the merge.
  bool renderHandled = false;
  std::optional<std::string> outputPath;
  std::shared_ptr<const Transcript> transcript;
  Done done;

  // The token has to be tested first: once it has expired, the host pointer must not be followed.
  bool hostShown() const { return !token.expired() && host->hostShown(); }

  // The merge must already be owned by a shared_ptr, or shared_from_this throws. From here on the
  // captured `self` keeps it alive from one callback to the next.
  void start(Done finished) {
    done = std::move(finished);
    auto self = shared_from_this();
    projects->findProject(projectId).then([self](Result<std::optional<Project>> project) {
      if (!project.ok()) return self->done(Result<void>::failure(project.error()));
      if (!project.value()) return self->done(mergeFailure(currentTexts().projectNotFoundError()));
      self->renderRun(*project.value());
    });
  }

  void renderRun(const Project& project) {
    std::pair<Reel, ReelComposition> composed;
    // Caught and handed to `done`, because this runs inside a callback, where an exception would
    // not reach whoever started the merge.
    try {
      composed = composeReelFromSegments(reel, composition, ids);
    } catch (...) {
      return done(Result<void>::failure(std::current_exception()));
    }
    RenderOptions options;
    options.resolution = OutputResolution::r1080;
    options.quality = RenderQuality::high;
    options.fps = 30;
    options.hevc = false;
    options.outputDir = ProjectFolders(project.rootPath).source().string();
    // The id in the name keeps two merges of one project from writing to the same file.
    options.fileName = "gabungan-" + sourceId + ".mp4";
    auto self = shared_from_this();
    auto body = [service = render, composed, options, kept = outcome, self](JobProgress& progress) {
      {
        // The lock is released before rendering begins; held longer, it would block the main loop
        // in renderSettled for the whole render.
        const std::lock_guard lock(kept->mutex);
        // A retry from the queue after this merge ended renders nothing.
        if (kept->ended) throw CancelledFailure(currentTexts().cancelled());
        kept->started = true;
      }
      std::optional<std::string> path;
      std::exception_ptr error;
      std::optional<std::string> failure;
      try {
        path = service->renderReel(
            composed.first, progress.cancelToken(),
            [&progress](double fraction, const std::string& status) {
              progress.report(status, fraction);
            },
            options, composed.second, progress.pauseSignal());
        if (path) progress.setResultPath(*path);
      } catch (const CancelledFailure&) {
        // Leaves `failure` empty, which makes the merge report the plain cancelled text instead of
        // an error's message.
        error = std::current_exception();
      } catch (...) {
        error = std::current_exception();
        failure = userMessageOf(error);
      }
      {
        // Path, failure and end are written under one lock, so a reader that sees `ended` also
        // sees the final result.
        const std::lock_guard lock(kept->mutex);
        kept->path = path;
        kept->failure = failure;
        kept->ended = true;
      }
      // When the queue reports a cancelled job as ended while the body still runs, the watcher's
      // call finds the render unfinished and returns. This post, made after `ended` is set, is
      // then what moves the merge on.
      postToMain([self] { self->renderSettled(); });
      // Rethrown so that the queue learns of the failure or cancel as well.
      if (error) std::rethrow_exception(error);
    };
    const EnqueuedJob job = queue->enqueue(std::move(body), projectId, JobKind::render,
                                           currentTexts().compoundClipWithCount(int(ids.size())));
    // Set before the watcher is attached, which may call back at once if the job has already
    // finished.
    renderJobId = job.id;
    whenQueueJobEnds(queue, job.finished, [self] { self->renderSettled(); });
  }

  // Goes on once the render's outcome is final: the body ended, or the job
  // ended without running it.
  void renderSettled() {
    if (renderHandled) return;
    {
      const std::lock_guard lock(outcome->mutex);
      // Returns with renderHandled still false, so that the body's later post can pass.
      if (outcome->started && !outcome->ended) return;
    }
    renderHandled = true;
    rendered(renderJobId);
  }

  void rendered(const std::string& jobId) {
    // Read without the mutex: renderSettled lets the merge get here only after the body has ended
    // or when it had not started.
    if (!outcome->path) {
      // Cancelled (also before it ran), failed, or a render without its
      // project.
      std::string reason = currentTexts().cancelled();
      if (outcome->failure) {
        reason = *outcome->failure;
      } else if (!outcome->started) {
        // A body that never ran left no message of its own, so the reason is looked up in the
        // queue's record of the job.
        for (const Job& job : queue->snapshots()) {
          if (job.id == jobId && job.error && job.status == JobStatus::failed) reason = *job.error;
        }
      }
      return done(mergeFailure(currentTexts().compoundClipCreateFailed(reason)));
    }
    outputPath = outcome->path;
    auto self = shared_from_this();
    projects
        ->addAsset(*outputPath, projectId, *outputPath, "local",
                   currentTexts().compoundClipNameOf(reel.title), /*linked=*/false, sourceId)
        .then([self](Result<MediaAsset> added) {
          if (!added.ok()) return self->done(Result<void>::failure(added.error()));
          self->transcribeFromWords(added.value());
        });
  }

  void transcribeFromWords(const MediaAsset& added) {
    std::vector<std::string> assetIds;
    // Lists each source once, however many segments are cut from it: segments of the assets A, B,
    // A give A, B.
    for (const ReelSegment& segment : reel.segments) {
      if (std::find(ids.begin(), ids.end(), segment.id) != ids.end() &&
          std::find(assetIds.begin(), assetIds.end(), segment.assetId) == assetIds.end()) {
        assetIds.push_back(segment.assetId);
      }
    }
    auto self = shared_from_this();
    loadTranscripts(*transcripts, assetIds)
        .then([self, added](Result<std::map<std::string, Transcript>> loaded) {
          if (!loaded.ok()) return self->done(Result<void>::failure(loaded.error()));
          TranscriptsByAsset byAsset;
          for (auto& [id, t] : loaded.value()) byAsset[id] = std::make_shared<const Transcript>(t);
          std::optional<Transcript> words;
          try {
            // Composed from the same copies and ids as the render, so the words are taken from the
            // reel that the video shows.
            const auto composed = composeReelFromSegments(self->reel, self->composition, self->ids);
            words = transcriptFromCaptionWords(composed.first, composed.second, byAsset);
          } catch (...) {
            return self->done(Result<void>::failure(std::current_exception()));
          }
          // Having no words is not a failure: the merge goes on, and the source is added without a
          // transcript.
          if (!words) return self->analyse(added);
          self->transcript = std::make_shared<const Transcript>(std::move(*words));
          // Analysis waits for the save, and a failed save ends the merge while the timeline is
          // still untouched.
          saveTranscript(*self->transcripts, self->sourceId, *self->transcript)
              .then([self, added](Result<void> saved) {
                if (!saved.ok()) return self->done(saved);
                self->analyse(added);
              });
        });
  }

  void analyse(const MediaAsset& added) {
    std::shared_future<void> analysed;
    try {
      analysed = imports->analyzeAsset(added);
    } catch (...) {
      return done(Result<void>::failure(std::current_exception()));
    }
    auto self = shared_from_this();
    whenQueueJobEnds(queue, analysed, [self] {
      // The `added` row dates from before the analysis, so the duration is taken from a fresh
      // read.
      self->projects->findAsset(self->sourceId).then([self](Result<std::optional<MediaAsset>> row) {
        if (!row.ok()) return self->done(Result<void>::failure(row.error()));
        // The analysis future is only waited for, never asked for its result; an analysis that
        // left no duration is noticed here, before a compound without length could be made.
        if (!row.value() || row.value()->durationMs <= 0) {
          const std::string name = std::filesystem::path(*self->outputPath).filename().string();
          return self->done(mergeFailure(currentTexts().compoundClipReadFailed(name)));
        }
        self->fold(*row.value());
      });
    });
  }

  // Puts the compound in place of the segments, unless they changed while
  // the render ran: the compound would then play what they no longer are.
  void fold(const MediaAsset& source) {
    // A closed editor counts as success: the new source is already stored in the project, and only
    // the timeline stays as it was.
    if (!hostShown()) return done(Result<void>::success());
    // Handed over before the compound that refers to it, and also when the run turns out to have
    // changed, so the rendered video is still listed as a source.
    host->addHostSource(source, transcript);
    TimelineController* controller = host->hostController();
    const auto before = mergedRunOf(reel, composition, ids);
    // Evaluated left to right, so the timeline is touched only when a controller exists and its
    // run equals the copied one. A segment trimmed during the render stops it here, and a refusal
    // by makeCompoundClip leads to the same message.
    const bool unchanged =
        controller != nullptr &&
        mergedRunOf(controller->reel(), controller->composition(), ids) == before &&
        makeCompoundClip(*controller, ids, source.id, source.durationMs, newId());
    if (!unchanged) host->showHostMessage(currentTexts().compoundClipsChanged(), true);
    // Also success after a changed run, since the user has just been told by the message above.
    done(Result<void>::success());
  }
};

}  // namespace

void mergeSegmentsIntoSource(EditorImportHost& host) {
  TimelineController* controller = host.hostController();
  if (controller == nullptr) return;
  const auto ids = selectedSegmentsInOrder(*controller);
  if (!ids) return;
  controller->saveNow();
  // Asked again after the save, before the host is used any further.
  if (!host.hostShown()) return;
  host.showHostMessage(currentTexts().makingCompoundClip(), false);

  Container& container = host.hostContainer();
  auto merge = std::make_shared<SegmentMerge>();
  merge->host = &host;
  merge->token = host.hostToken();
  merge->projectId = host.hostProjectId();
  merge->ids = *ids;
  merge->reel = controller->reel();
  merge->composition = controller->composition();
  // The services are fetched now, so the later steps need neither the container nor the host to
  // reach them.
  merge->projects = container.read(projectRepositoryProvider);
  merge->transcripts = container.read(transcriptRepositoryProvider);
  merge->queue = container.read(jobQueueProvider);
  merge->render = container.read(renderServiceProvider);
  merge->imports = container.read(mediaImportServiceProvider);

  // Taken as plain copies for the callbacks, which can run long after this function has returned,
  // when the host may be gone; the token tells whether it is.
  const std::weak_ptr<bool> token = merge->token;
  EditorImportHost* hostPtr = &host;
  runGuardedAction([merge](const Done& done) { merge->start(done); },
                   {[token, hostPtr] { return !token.expired() && hostPtr->hostShown(); },
                    [hostPtr](const std::string& text) { hostPtr->showHostMessage(text, true); },
                    {}});
}

}  // namespace tandrel
