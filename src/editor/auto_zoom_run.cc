/*
 * Runs automatic zooming on timeline segments as a chain of callbacks: load assets and
 * transcripts, ask for options, fetch missing transcripts, find the cuts, follow faces if wanted,
 * then commit. Slow work goes to background workers, and each result comes back to start the next
 * step. The callbacks hold the run by shared pointer, which keeps its state alive between steps.
 * Before going on they check that the editor still exists and otherwise stop quietly. The timeline
 * changes only in the last step, through one snapshot commit.
 */
#include "editor/auto_zoom_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "controls/guarded_action.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "fx/auto_zoom.h"
#include "fx/auto_zoom_providers.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/scene_changes.h"
#include "fx/scene_cut.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

using Transcripts = std::map<std::string, Transcript>;
using FaceTracks = std::map<std::string, FaceTrackData>;

// One run, from the first read to the commit. Main thread only, but for
// the work handed to workers, which copies what it reads.
struct AutoZoomRun : std::enable_shared_from_this<AutoZoomRun> {
  AutoZoomRunUi ui;
  // The container and the controller are borrowed from the caller, not owned, so callbacks check
  // alive() before they go on to a step that uses them.
  Container* container = nullptr;
  TimelineController* controller = nullptr;
  // The segment the run was started for; without one, only a choice of the whole timeline selects
  // anything.
  std::optional<std::string> segmentId;
  std::weak_ptr<const void> editor;

  std::shared_ptr<ProjectRepository> projects;
  std::shared_ptr<const TranscriptRepository> transcriptsRepository;
  std::map<std::string, MediaAsset> assets;
  Transcripts transcripts;
  // Copies of the segments as they were when the options were asked for. Later edits of the
  // timeline do not reach them or the chosen ones.
  std::vector<ReelSegment> candidates;
  std::vector<ReelSegment> chosen;
  AutoZoomOptions options;

  // Only the lifetime of the editor matters here, so its type is left open and the pointer is
  // never locked.
  bool alive() const { return !editor.expired(); }

  void fail(const std::exception_ptr& error) const {
    if (alive() && ui.showMessage) ui.showMessage(userMessageOf(error), true);
  }

  // Each asset once, in the order of first use: segments of assets a, b, a give a, b. Several
  // segments may be cut from one asset, and its transcript is needed only once.
  std::vector<std::string> assetIdsOf(const std::vector<ReelSegment>& segments) const {
    std::vector<std::string> ids;
    for (const ReelSegment& s : segments)
      if (std::find(ids.begin(), ids.end(), s.assetId) == ids.end()) ids.push_back(s.assetId);
    return ids;
  }

  // Steps 1 to 3: the assets, the candidates and their transcripts.
  void start() {
    const std::string projectId = controller->reel().projectId;
    // The project id and the snapshot are taken before the work is handed over, so the worker
    // never touches the controller.
    const SnapshotPtr snapshot = controller->currentSnapshot();
    auto self = shared_from_this();
    runInBackground(
        [projects = projects, repository = transcriptsRepository, projectId, snapshot] {
          // Waiting with get() blocks the worker thread and not the main one.
          auto assets = assetsById(projects->listAssets(projectId).get());
          std::vector<std::string> ids;
          for (const ReelSegment& s : cuttableSegments(*snapshot, assets)) ids.push_back(s.assetId);
          auto transcripts = loadTranscripts(*repository, ids).get();
          return std::pair(std::move(assets), std::move(transcripts));
        },
        [self](Result<std::pair<std::map<std::string, MediaAsset>, Transcripts>> result) {
          if (!self->alive()) return;
          if (!result.ok()) {
            self->fail(result.error());
            return;
          }
          self->assets = std::move(result.value().first);
          self->transcripts = std::move(result.value().second);
          self->askOptions();
        });
  }

  // Step 4: the dialog, and step 5: the chosen segments.
  void askOptions() {
    // The candidates are worked out again from the current timeline, since it may have been edited
    // while the assets were loading.
    candidates = cuttableSegments(controller->current(), assets);
    if (candidates.empty()) return;
    std::vector<ReelSegment> considered;
    // With a segment given, only its transcript decides allTranscribed. The user may still choose
    // the whole timeline, so transcribeMissing looks at the chosen segments afresh.
    for (const ReelSegment& s : candidates)
      if (!segmentId || s.id == *segmentId) considered.push_back(s);
    const bool allTranscribed =
        std::all_of(considered.begin(), considered.end(),
                    [&](const ReelSegment& s) { return transcripts.contains(s.assetId); });
    auto last = container->read(lastAutoZoomOptionsProvider);
    auto self = shared_from_this();
    ui.askOptions(last->get(), segmentId.has_value(), allTranscribed,
                  [self, last](std::optional<AutoZoomChoice> choice) {
                    if (!self->alive() || !choice) return;
                    // The options are remembered as soon as they are chosen, so they stay even if
                    // a later step fails. A dismissed dialog leaves the earlier ones in place.
                    last->set(choice->options);
                    self->options = choice->options;
                    for (const ReelSegment& s : self->candidates) {
                      if (choice->wholeTimeline || (self->segmentId && s.id == *self->segmentId))
                        self->chosen.push_back(s);
                    }
                    // Nothing is chosen when the given segment is not among the candidates. Later
                    // steps rely on chosen not being empty.
                    if (self->chosen.empty()) return;
                    self->transcribeMissing();
                  });
  }

  // Step 6: transcripts for sentence cuts.
  void transcribeMissing() {
    // Scene and interval cuts need no transcript, so they go straight on.
    if (options.cut != AutoZoomCut::sentence) {
      apply();
      return;
    }
    std::vector<MediaAsset> missing;
    for (const std::string& id : assetIdsOf(chosen))
      if (!transcripts.contains(id)) missing.push_back(assets.at(id));
    if (missing.empty()) {
      apply();
      return;
    }
    auto self = shared_from_this();
    // The callback only tells whether transcription went through, so the new transcripts are then
    // read from the repository.
    ui.ensureTranscribed(missing, [self, missing](bool done) {
      if (!self->alive() || !done) return;
      std::vector<std::string> ids;
      for (const MediaAsset& asset : missing) ids.push_back(asset.id);
      runInBackground([repository = self->transcriptsRepository,
                       ids] { return loadTranscripts(*repository, ids).get(); },
                      [self, ids](Result<Transcripts> result) {
                        if (!self->alive()) return;
                        if (!result.ok()) {
                          self->fail(result.error());
                          return;
                        }
                        for (const std::string& id : ids) {
                          // Every requested transcript must be there before any is merged; one
                          // missing ends the run with a message and no cuts.
                          if (!result.value().contains(id)) {
                            self->ui.showMessage(currentTexts().autoZoomTranscriptFailed(), true);
                            return;
                          }
                        }
                        for (auto& [id, transcript] : result.value())
                          self->transcripts.insert_or_assign(id, transcript);
                        self->apply();
                      });
    });
  }

  // Step 7: steps 8 to 13 with their errors shown.
  void apply() {
    ui.showMessage(currentTexts().autoZoomCutting(), false);
    auto self = shared_from_this();
    // The done callback is handed from step to step and called where a path ends. A failure passed
    // to it is shown as an error; a vanished editor is reported as success, so that nothing is
    // shown.
    runGuardedAction(
        [self](std::function<void(Result<void>)> done) { self->findCuts(std::move(done)); },
        {.isMounted = [self] { return self->alive(); },
         .showError = [self](const std::string& text) { self->ui.showMessage(text, true); },
         .onDone = {}});
  }

  // Step 8: the cut points.
  void findCuts(std::function<void(Result<void>)> done) {
    if (options.cut == AutoZoomCut::scene) {
      auto self = shared_from_this();
      // The worker gets its own copies of the segments and assets and so shares no changing state
      // with the run.
      runInBackground(
          [ffmpeg = container->read(ffmpegServiceProvider), chosen = chosen, assets = assets] {
            return detectSegmentSceneCuts(*ffmpeg, chosen, assets, kSceneThresholdDefault);
          },
          [self, done = std::move(done)](Result<SegmentCuts> result) mutable {
            if (!self->alive()) return done(Result<void>::success());
            if (!result.ok()) return done(Result<void>::failure(result.error()));
            self->trackFaces(result.value(), std::move(done));
          });
      return;
    }
    SegmentCuts cuts;
    for (const ReelSegment& s : chosen) {
      if (options.cut == AutoZoomCut::interval) {
        // Cuts are stored by segment id and not by asset id, because two segments of one asset can
        // have different cuts.
        cuts[s.id] = intervalCuts(s, options.intervalMs);
        continue;
      }
      std::vector<int64_t> starts;
      // A segment without a transcript passes on an empty list of starts.
      if (const auto found = transcripts.find(s.assetId); found != transcripts.end())
        for (const TranscriptSegment& line : found->second.segments) starts.push_back(line.start);
      cuts[s.id] = cutsInside(s, std::move(starts));
    }
    trackFaces(cuts, std::move(done));
  }

  // Step 9: the faces of the chosen segments under a progress dialog.
  void trackFaces(const SegmentCuts& cuts, std::function<void(Result<void>)> done) {
    // Without face following the cuts are committed at once with no tracks, and neither the
    // project lookup nor the progress dialog is needed.
    if (!options.faceFollow) {
      commit(cuts, {});
      return done(Result<void>::success());
    }
    auto self = shared_from_this();
    // front() is valid because askOptions stops when nothing is chosen. The project is needed for
    // its root path, under which the cache folder lies.
    const std::string projectId = assets.at(chosen.front().assetId).projectId;
    projects->findProject(projectId).then(
        [self, cuts, done = std::move(done)](Result<std::optional<Project>> project) mutable {
          if (!self->alive()) return done(Result<void>::success());
          if (!project.ok()) return done(Result<void>::failure(project.error()));
          // A project that is no longer found ends the run without an error and without a commit.
          if (!project.value()) return done(Result<void>::success());
          const std::filesystem::path cacheDir =
              std::filesystem::path(project.value()->rootPath) / "cache";
          // The task can answer only a bool, so the tracks travel from it to the dialog's outcome
          // through this shared map.
          auto tracks = std::make_shared<FaceTracks>();
          ProgressTask task = [self, cacheDir, tracks](ProgressNotifier& progress,
                                                       const CancelToken& cancel,
                                                       std::function<void(Result<bool>)> finished) {
            // Progress comes from the worker; it reaches the notifier only
            // while the dialog still shows the task.
            auto open = std::make_shared<bool>(true);
            // The notifier is a plain pointer that does not keep its target alive. A value posted
            // before the work ended may run after it, and then finds open false and leaves the
            // pointer alone. Both sides use the flag on the main thread, so it needs no lock.
            auto report = [open, notifier = &progress](double value) {
              postToMain([open, notifier, value] {
                if (*open) notifier->set(value);
              });
            };
            runInBackground(
                [service = self->container->read(faceReframeServiceProvider), chosen = self->chosen,
                 assets = self->assets, cacheDir, cancel, report] {
                  FaceTracks found;
                  // Each segment takes an equal share of the bar whatever its length: with 4
                  // segments, the second (i = 1) half done reports (1 + 0.5) / 4 = 0.375.
                  const double count = double(chosen.size());
                  for (std::size_t i = 0; i < chosen.size(); ++i) {
                    const ReelSegment& s = chosen[i];
                    // The face track covers only the segment's own range of the asset and is
                    // stored by segment id, as the cuts are.
                    found[s.id] = service->faceTrackFor(
                        assets.at(s.assetId), cacheDir, s.startMs, s.endMs,
                        [&](double fraction) { report((double(i) + fraction) / count); }, cancel);
                  }
                  return found;
                },
                [open, tracks, finished = std::move(finished)](Result<FaceTracks> result) {
                  *open = false;
                  if (!result.ok()) return finished(Result<bool>::failure(result.error()));
                  *tracks = std::move(result.value());
                  finished(Result<bool>::success(true));
                });
          };
          self->ui.runProgressDialog(
              currentTexts().autoZoomAnalysingFaces(), std::move(task),
              [self, cuts, tracks, done = std::move(done)](Result<std::optional<bool>> outcome) {
                if (!self->alive()) return done(Result<void>::success());
                if (!outcome.ok()) return done(Result<void>::failure(outcome.error()));
                // An outcome without a value means the dialog ended with no result, so the
                // timeline stays as it is.
                if (outcome.value().has_value()) self->commit(cuts, std::move(*tracks));
                done(Result<void>::success());
              });
        });
  }

  // Steps 10 to 13: plan on the reel as it is now, commit, tell the counts.
  void commit(const SegmentCuts& cuts, FaceTracks tracks) {
    const EditorSnapshot& current = controller->current();
    // The faces go with the chosen copies, whose ranges the tracks were made for, while the plan
    // itself works on the current snapshot.
    const AutoZoomFaces faces{chosen, std::move(tracks), assets};
    const int before = int(current.reel.segments.size());
    // The seed is the wall clock in milliseconds, so runs started at different times pass
    // different seeds to the planner.
    const int64_t seed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // Planning starts from the timeline as it is now, so edits made while the earlier steps ran
    // are not overwritten by an old snapshot.
    EditorSnapshot next = planAutoZoom(
        current, cuts, options,
        [&](const ReelSegment& piece) { return faceCentreOf(piece, current, faces); }, seed);
    // Both counts are read before the commit: next is moved away by it, and current refers to the
    // controller's own snapshot. If 3 segments become 7, the message gets 3 and 7.
    const int after = int(next.reel.segments.size());
    controller->commitSnapshot(std::move(next));
    ui.showMessage(currentTexts().autoZoomResult(before, after), false);
  }
};

}  // namespace

void runAutoZoomWith(const AutoZoomRunUi& ui, Container& container, TimelineController& controller,
                     std::optional<std::string> segmentId, std::weak_ptr<const void> editor) {
  if (editor.expired()) return;
  // The run must be owned by a shared pointer, as start calls shared_from_this. Once this function
  // returns, only the pending callbacks keep it alive.
  auto run = std::make_shared<AutoZoomRun>();
  run->ui = ui;
  run->container = &container;
  run->controller = &controller;
  run->segmentId = std::move(segmentId);
  run->editor = std::move(editor);
  // The repositories are fetched here once, so the workers can hold copies of the shared pointers
  // and need not read the container.
  run->projects = container.read(projectRepositoryProvider);
  run->transcriptsRepository = container.read(transcriptRepositoryProvider);
  run->start();
}

}  // namespace tandrel
