/*
 * Drives the clipping screen: it holds one reel, the project's sources, the selection, the marks
 * and the player, and turns user actions into new versions of the reel. An edit replaces the reel
 * through commitReel(), which marks it unsaved, restarts the save timer and calls refresh().
 * refresh() settles the current source, follows its transcript and plan, rechecks the reel and
 * then tells listeners which parts changed. Saving leads on to face analysis, and leaving,
 * exporting or rendering waits for a successful save. start() connects the streams once; close()
 * ends them, and asynchronous callbacks test a life token before they touch the model.
 */
#include "clipper/clipper_screen_model.h"

#include <algorithm>
#include <utility>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/reel_suggestion.h"
#include "clipper/subject_position.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/logging.h"
#include "core/reel_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "fx/auto_face_analysis.h"
#include "fx/face_reframe_providers.h"
#include "fx/face_reframe_service.h"
#include "fx/reframe_overlay.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"
#include "preview/playback_shortcuts.h"
#include "render/render_providers.h"
#include "render/render_service.h"
#include "timeline/reel_records.h"
#include "timeline/reel_reframe_request.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

namespace {

const Logger& log() { return logger("Clipper"); }

// The coroutine holds its own shared pointer, so the player outlives the model until its disposal
// has finished.
Task<void> disposePlayer(std::shared_ptr<PreviewPlayer> player) { co_await player->dispose(); }

// Opens the file (when given) and then plays the range, one after the
// other on the same player.
Task<void> openThenPlay(std::shared_ptr<PreviewPlayer> player, std::optional<std::string> path,
                        int64_t fromMs, int64_t toMs) {
  // Opens at the start of the range, and waits, so that the range is not played on the file that
  // was open before.
  if (path) co_await player->openSource(*path, fromMs);
  co_await player->playRange(fromMs, toMs);
}

// Frame steps of a source without a frame rate go by 30 a second.
double frameRateOf(const MediaAsset& asset) {
  return asset.fps && *asset.fps > 0 ? *asset.fps : 30.0;
}

// Prefers a non-empty proxy path. Callers compare this result with loadedSourcePath_, so a proxy
// that appears later counts as a different file and is opened in turn.
std::string sourcePathOf(const MediaAsset& asset) {
  return asset.proxyPath && !asset.proxyPath->empty() ? *asset.proxyPath : asset.localPath;
}

}  // namespace

// Adapts the repository's futures to callbacks. Each function captures its own copy of the
// repository handle and does not depend on the model.
ClipperReelStore repositoryReelStore(Container& container) {
  auto reels = container.read(reelRepositoryProvider);
  ClipperReelStore store;
  store.loadReel = [reels](const std::string& reelId,
                           std::function<void(Result<std::optional<Reel>>)> done) {
    tandrel::loadReel(*reels, reelId).then(std::move(done));
  };
  store.saveReel = [reels](const Reel& reel, std::function<void(Result<void>)> done) {
    reels->saveReel(reelToSave(reel)).then(std::move(done));
  };
  store.loadComposition = [reels](const std::string& reelId,
                                  std::function<void(Result<void>)> done) {
    // Only success or failure is passed on: the caller wants to know whether the composition
    // reads, not what it contains.
    reels->loadComposition(reelId).then(
        [done = std::move(done)](const Result<StoredComposition>& result) {
          done(result.ok() ? Result<void>::success() : Result<void>::failure(result.error()));
        });
  };
  return store;
}

// Gives one result per segment in the order received, numbering clips alone: hook, clip, clip
// becomes none, 1, 2. The input must already be in playing order for the numbers to match what is
// heard.
std::vector<std::optional<int>> clipNumbers(const std::vector<ReelSegment>& ordered) {
  std::vector<std::optional<int>> numbers;
  numbers.reserve(ordered.size());
  int clips = 0;
  for (const ReelSegment& segment : ordered) {
    numbers.push_back(segment.isClip() ? std::optional<int>(++clips) : std::nullopt);
  }
  return numbers;
}

ClipperScreenModel::ClipperScreenModel(Container& container, std::string projectId,
                                       std::string reelId, std::optional<std::string> assetId,
                                       ClipperRoutes routes, ClipperUi ui,
                                       ClipperModelOptions options)
    : container_(container),
      projectId_(std::move(projectId)),
      reelId_(std::move(reelId)),
      assetId_(std::move(assetId)),
      routes_(std::move(routes)),
      ui_(std::move(ui)),
      clock_(options.clock ? options.clock : mainLoopTimerClock()),
      store_(std::move(options.store)),
      hooks_(std::move(options.hooks)) {
  // The player shares the model's clock unless the options give it one of its own, so a single
  // injected clock drives both.
  if (!options.player.clock) options.player.clock = clock_;
  player_ = std::make_shared<PreviewPlayer>(options.player);
}

ClipperScreenModel::~ClipperScreenModel() { close(); }

// ---- lifecycle

void ClipperScreenModel::start() {
  // A second call would subscribe again and reload over edits; after close() there is nothing left
  // to start.
  if (started_ || closed_) return;
  started_ = true;
  // Fills in just the missing functions, so options may replace one of them and leave the others
  // to the repository.
  if (!store_.loadReel || !store_.saveReel || !store_.loadComposition) {
    auto repository = repositoryReelStore(container_);
    if (!store_.loadReel) store_.loadReel = std::move(repository.loadReel);
    if (!store_.saveReel) store_.saveReel = std::move(repository.saveReel);
    if (!store_.loadComposition) store_.loadComposition = std::move(repository.loadComposition);
  }
  // Connected before anything can play, so that no playlist entry change is missed.
  entrySubscription_ = player_->currentEntry().listen([this] { onPlaylistEntryChanged(); });
  loadReel();
  const auto alive = token();
  assetsSubscription_ = container_.read(projectAssetsProvider(projectId_))
                            ->listen([this, alive](const Result<std::vector<MediaAsset>>& assets) {
                              if (!alive.expired()) onAssets(assets);
                            });
  summariesSubscription_ =
      container_.read(reelSummariesProvider(projectId_))
          ->listen([this, alive](const Result<std::vector<ReelSummary>>& summaries) {
            if (!alive.expired()) onSummaries(summaries);
          });
}

void ClipperScreenModel::loadReel() {
  const auto alive = token();
  store_.loadReel(reelId_, [this, alive](Result<std::optional<Reel>> result) {
    if (alive.expired()) return;
    if (!result.ok()) {
      // Nothing is ever saved over a stored reel that did not read.
      notFound_ = true;
      showMessage(userMessageOf(result.error()), true);
      refresh(clipper_parts::all);
      return;
    }
    std::optional<Reel> reel = std::move(result).value();
    // A video is not edited here. reel_ stays empty on this path, so nothing of it can be saved by
    // this screen.
    if (reel && reel->kind == ReelKind::video) {
      if (ui_.navigate) ui_.navigate(routes_.editorPage);
      return;
    }
    if (!reel) {
      notFound_ = true;
    } else {
      reel_ = std::move(reel);
      const auto ordered = orderedSegments(reel_->segments.items());
      // The first segment in order decides the initial selection and source. For a reel without
      // segments both stay unset, and refresh() picks a source once the assets are known.
      if (!ordered.empty()) {
        selectedSegmentId_ = ordered.front().id;
        sourceAssetId_ = ordered.front().assetId;
      }
    }
    refresh(clipper_parts::all);
    // Runs after the refresh, since listeners may already have acted on the loaded reel.
    if (reel_) autoAnalyzeFaces();
  });
}

void ClipperScreenModel::onAssets(const Result<std::vector<MediaAsset>>& assets) {
  if (!assets.ok()) {
    // The loading view stays until the stream answers again.
    assetsKnown_ = false;
    sources_.clear();
    refresh(clipper_parts::all);
    return;
  }
  std::vector<MediaAsset> analysed;
  for (const MediaAsset& asset : assets.value()) {
    // A source of unknown length cannot be clipped, so an asset with a duration of 0 is left out
    // until a later answer gives it one.
    if (asset.durationMs > 0) analysed.push_back(asset);
  }
  const bool wasKnown = assetsKnown_;
  assetsKnown_ = true;
  // An unchanged list is dropped, but the first answer goes through even when empty, because it
  // ends the loading view.
  if (wasKnown && analysed == sources_) return;
  sources_ = std::move(analysed);
  // The first answer changes the whole view. Later ones can change durations and missing sources,
  // so the reel and its issues are redrawn too.
  refresh(wasKnown ? clipper_parts::sources | clipper_parts::issues | clipper_parts::reel
                   : clipper_parts::all);
}

void ClipperScreenModel::onSummaries(const Result<std::vector<ReelSummary>>& summaries) {
  if (!summaries.ok()) return;
  // Stays unset when the reel is not listed, which also clears a path shown earlier.
  std::optional<std::string> path;
  for (const ReelSummary& summary : summaries.value()) {
    if (summary.id == reelId_) path = summary.lastRenderPath;
  }
  if (path == lastRenderPath_) return;
  lastRenderPath_ = std::move(path);
  refresh(clipper_parts::lastRender);
}

// Safe to repeat, as the destructor calls it again. The order matters: expiring the life token
// first keeps late callbacks out, the last save follows, and then the subscriptions and listeners
// go.
void ClipperScreenModel::close() {
  if (closed_) return;
  closed_ = true;
  life_.reset();
  if (saveTimer_ != 0) clock_->cancelTimer(saveTimer_);
  saveTimer_ = 0;
  if (reel_ && pending_ && store_.saveReel) {
    pending_ = false;
    // Not awaited: it lands after the screen is gone, before any later read.
    store_.saveReel(*reel_, [](const Result<void>& saved) {
      // Captures nothing, because the model may be destroyed by the time the result arrives; a
      // failure can only be logged.
      if (!saved.ok()) log().warning("reel not saved on closing: " + userMessageOf(saved.error()));
    });
  }
  assetsSubscription_ = {};
  summariesSubscription_ = {};
  transcriptSubscription_ = {};
  entrySubscription_ = {};
  planSubscriptions_.clear();
  // Removed by id, and only if watchReframe() ever added it; 0 means no listener.
  if (jobListener_ != 0) container_.read(jobQueueProvider)->removeListener(jobListener_);
  jobListener_ = 0;
  faceAnalysis_.reset();
  listeners_.clear();
  // Comes last, after the entry subscription is gone, so stopping the player cannot call back into
  // the model.
  detach(disposePlayer(player_));
}

// ---- state

ClipperView ClipperScreenModel::view() const {
  // The order of the tests matters: a failed load also leaves reel_ empty and would otherwise show
  // as loading for ever.
  if (notFound_) return ClipperView::notFound;
  if (!reel_ || !assetsKnown_) return ClipperView::loading;
  if (sources_.empty()) return ClipperView::noSources;
  return ClipperView::working;
}

const MediaAsset* ClipperScreenModel::sourceById(const std::string& id) const {
  for (const MediaAsset& asset : sources_) {
    if (asset.id == id) return &asset;
  }
  return nullptr;
}

const MediaAsset* ClipperScreenModel::currentSource() const {
  return sourceAssetId_ ? sourceById(*sourceAssetId_) : nullptr;
}

// Returns a copy, which stays valid when an edit replaces the reel. A selected id that the reel no
// longer has gives none.
std::optional<ReelSegment> ClipperScreenModel::currentSegment() const {
  if (!reel_ || !selectedSegmentId_) return std::nullopt;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id == *selectedSegmentId_) return segment;
  }
  return std::nullopt;
}

int ClipperScreenModel::panelTab() const {
  // Until the user picks a tab, it follows the reel: tab 1 with segments, tab 0 without. This is
  // why commitReel() reports the tab part after each edit.
  if (panelTab_) return *panelTab_;
  return hasSegments() ? 1 : 0;
}

Subscription ClipperScreenModel::onChange(std::function<void(unsigned)> f) {
  const uint64_t id = nextListener_++;
  listeners_.emplace_back(id, std::move(f));
  // The subscription removes its listener by id, not by position, since others may have come or
  // gone. It may outlive the model, in which case the expired token makes it do nothing.
  return Subscription([this, alive = token(), id] {
    if (alive.expired()) return;
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  });
}

// The single way out to listeners. Callers set their state first and pass the parts they touched;
// this method adds parts that change as a result, such as the source or the issues, before it
// notifies anyone.
void ClipperScreenModel::refresh(unsigned parts) {
  if (closed_) return;
  // Needs a loaded reel and at least one source; sources_.front() below relies on that.
  if (view() == ClipperView::working) {
    // The current source: the chosen one, else the page's, else the first.
    const MediaAsset* source = currentSource();
    if (!source && assetId_) source = sourceById(*assetId_);
    if (!source) source = &sources_.front();
    if (sourceAssetId_ != source->id) {
      sourceAssetId_ = source->id;
      parts |= clipper_parts::sources;
    }
    openCurrentSource();
    followTranscript();
  }
  // Done before listeners run, so they see the plan that belongs to the new reel.
  if (reel_ && (parts & clipper_parts::reel)) watchReframe();
  if (parts & (clipper_parts::reel | clipper_parts::sources | clipper_parts::options)) {
    std::vector<ReelIssue> issues;
    if (reel_) {
      std::map<std::string, int64_t> durations;
      for (const MediaAsset& asset : sources_) durations[asset.id] = asset.durationMs;
      ReelCheckOptions options;
      options.target = platformLimit_;
      issues = checkForPlatform(*reel_, durations, options);
    }
    // The issues part is added only when the list really differs, so most edits need not redraw
    // it.
    if (issues != issues_) {
      issues_ = std::move(issues);
      parts |= clipper_parts::issues;
    }
  }
  // A listener may unsubscribe others or itself: walk a copy.
  const auto listeners = listeners_;
  const auto alive = token();
  for (const auto& [id, listener] : listeners) {
    // A listener may close the model, after which neither this nor the remaining listeners may be
    // used.
    if (alive.expired()) return;
    listener(parts);
  }
}

void ClipperScreenModel::openCurrentSource() {
  const MediaAsset* source = currentSource();
  if (!source) return;
  const std::string path = sourcePathOf(*source);
  // Refreshes are frequent; without this test each edit would reopen the file and lose the
  // playhead.
  if (loadedSourcePath_ == path) return;
  // While a playlist plays, the player moves through files by itself, and opening one here would
  // interrupt it. Since the optional is tested and not its value, entry 0 counts as playing.
  if (player_->currentEntry().state()) return;
  // Set before the file has opened, so refreshes in the meantime do not open it again.
  loadedSourcePath_ = path;
  player_->setFrameRate(frameRateOf(*source));
  const auto selected = currentSegment();
  detach(player_->openSource(path, selected ? selected->startMs : 0));
}

void ClipperScreenModel::followTranscript() {
  if (sourceAssetId_ == transcriptAssetId_) return;
  // Recorded before subscribing: the listener compares against it, and the refresh that a
  // transcript causes comes back here and must return at once.
  transcriptAssetId_ = sourceAssetId_;
  transcriptSubscription_ = {};
  transcript_.reset();
  wordIndex_.reset();
  if (!sourceAssetId_) return;
  const auto alive = token();
  const std::string assetId = *sourceAssetId_;
  transcriptSubscription_ =
      container_.read(transcriptProvider(assetId))
          ->listen([this, alive, assetId](const Result<std::optional<Transcript>>& value) {
            // A late answer for a source that is no longer current is dropped by the id test.
            if (alive.expired() || transcriptAssetId_ != assetId) return;
            setTranscript(value.ok() ? value.value() : std::nullopt);
          });
}

void ClipperScreenModel::setTranscript(std::optional<Transcript> transcript) {
  // No transcript before and none now, so there is nothing to redraw.
  if (!transcript && !transcript_) return;
  transcript_ = std::move(transcript);
  if (transcript_) {
    // Rebuilt with each transcript, because snapping must use the words of the one shown. The
    // options part is reported as well, since whether snapping is possible may have changed.
    wordIndex_.emplace(*transcript_);
  } else {
    wordIndex_.reset();
  }
  refresh(clipper_parts::transcript | clipper_parts::options);
}

// ---- saving

void ClipperScreenModel::setReel(Reel reel) { commitReel(std::move(reel), 0); }

// Every edit of the reel ends here. Callers change selection or source before the call, so that
// the single refresh at the end sees the new reel and the new selection together.
void ClipperScreenModel::commitReel(Reel reel, unsigned parts) {
  if (closed_) return;
  reel_ = std::move(reel);
  pending_ = true;
  startSaveTimer();
  refresh(parts | clipper_parts::reel | clipper_parts::tab);
}

void ClipperScreenModel::startSaveTimer() {
  // Restarting the timer merges a run of edits: it fires kSaveDelay after the last one and writes
  // once.
  if (saveTimer_ != 0) clock_->cancelTimer(saveTimer_);
  const auto alive = token();
  saveTimer_ = clock_->startTimer(kSaveDelay, [this, alive] {
    if (alive.expired()) return;
    saveTimer_ = 0;
    flushSave();
  });
}

void ClipperScreenModel::replaceSegment(const ReelSegment& segment) {
  if (!reel_) return;
  std::vector<ReelSegment> list = reel_->segments.items();
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ReelSegment& s) { return s.id == segment.id; });
  // An unknown id or an equal segment ends here, so a drag or trim without effect causes no save
  // and no redraw.
  if (it == list.end() || *it == segment) return;
  *it = segment;
  setReel(reel_->withSegments(std::move(list)));
}

void ClipperScreenModel::writeReel(std::function<void(bool)> done) {
  // With nothing to write, done is called with true before this returns. Callers such as
  // saveThen() must therefore be ready to continue at once.
  if (!reel_ || !pending_) {
    if (done) done(true);
    return;
  }
  // Cleared before the write starts, so that an edit made while it runs sets it again and is
  // written by the next flush.
  pending_ = false;
  const auto alive = token();
  store_.saveReel(*reel_, [this, alive, done = std::move(done)](const Result<void>& saved) {
    if (!saved.ok()) {
      log().warning("reel not saved: " + userMessageOf(saved.error()));
      if (alive.expired()) return;
      // The next flush tries again.
      pending_ = true;
      showMessage(userMessageOf(saved.error()), true);
    }
    if (alive.expired()) return;
    if (done) done(saved.ok());
  });
}

// Writes now instead of waiting for the timer. The callback runs face analysis whether or not the
// write succeeded, even if nothing was pending, and then passes the result on.
void ClipperScreenModel::flushSave(std::function<void(bool)> done) {
  if (closed_) return;
  if (saveTimer_ != 0) clock_->cancelTimer(saveTimer_);
  saveTimer_ = 0;
  writeReel([this, done = std::move(done)](bool ok) {
    if (closed_) return;
    autoAnalyzeFaces();
    if (done) done(ok);
  });
}

void ClipperScreenModel::saveNow() {
  // Read before the flush, which clears pending_; the message depends on whether there was
  // something to save.
  const bool wasPending = pending_;
  flushSave([this, wasPending](bool ok) {
    if (!ok) return;
    const auto& texts = currentTexts();
    showMessage(wasPending ? texts.allChangesSaved() : texts.allChangesAlreadySaved());
  });
}

// Gate for actions that need the stored reel to be current. If the save fails, next is dropped and
// the user stays on the screen with the error that writeReel() showed.
void ClipperScreenModel::saveThen(std::function<void()> next) {
  flushSave([this, next = std::move(next)](bool ok) {
    if (ok && !closed_) next();
  });
}

void ClipperScreenModel::back() {
  saveThen([this] {
    if (ui_.navigate) ui_.navigate(routes_.projectPage);
  });
}

void ClipperScreenModel::openEditor() {
  if (!hasSegments()) return;
  // Stopped before the save, so playback does not go on behind the editor page.
  detach(player_->stop());
  saveThen([this] {
    if (ui_.navigate) ui_.navigate(routes_.editorPage);
  });
}

void ClipperScreenModel::exportReel() {
  if (!hasSegments()) return;
  saveThen([this] {
    if (ui_.showExportDialog && reel_) ui_.showExportDialog(*reel_);
  });
}

void ClipperScreenModel::renderReel() {
  if (!hasSegments()) return;
  saveThen([this] {
    // Checked afresh against the chosen platform, since the reel may have changed while the save
    // was running.
    std::map<std::string, int64_t> durations;
    for (const MediaAsset& asset : sources_) durations[asset.id] = asset.durationMs;
    ReelCheckOptions options;
    options.target = platformLimit_;
    const auto issues = checkForPlatform(*reel_, durations, options);
    if (!hasNoErrors(issues)) {
      // Dereferencing the result relies on hasNoErrors() and isErrorIssue() agreeing on what an
      // error is. The first error alone is shown.
      const auto error = std::find_if(issues.begin(), issues.end(), isErrorIssue);
      showMessage(error->message, true);
      return;
    }
    const auto alive = token();
    store_.loadComposition(reelId_, [this, alive](const Result<void>& loaded) {
      // Loading takes time, so the state is tested again. A composition that does not read stops
      // the render before the user is asked for options.
      if (alive.expired() || closed_ || !reel_) return;
      if (!loaded.ok()) {
        showMessage(userMessageOf(loaded.error()), true);
        return;
      }
      if (!ui_.askRenderOptions) return;
      // A copy follows the dialog, so what is queued is the reel the options were chosen for, even
      // if it is edited in the meantime.
      const Reel reel = *reel_;
      ui_.askRenderOptions(reel, [this, alive, reel](std::optional<RenderOptions> chosen) {
        // An empty choice means the dialog was cancelled.
        if (!chosen || alive.expired() || closed_) return;
        if (ui_.enqueueRender) {
          ui_.enqueueRender(reel, *chosen);
        } else {
          (void)enqueueReelRender(container_.read(renderServiceProvider), reel, *chosen);
        }
        showMessage(currentTexts().renderQueued());
      });
    });
  });
}

void ClipperScreenModel::rename(const std::string& title) {
  // An empty title is ignored, so a reel cannot lose its name here.
  if (!reel_ || title.empty() || title == reel_->title) return;
  Reel next = *reel_;
  next.title = title;
  setReel(std::move(next));
}

void ClipperScreenModel::showMessage(const std::string& text, bool error) {
  if (!closed_ && ui_.showMessage) ui_.showMessage(text, error);
}

// ---- reel panel

void ClipperScreenModel::setAspect(ReelAspect aspect) {
  if (!reel_ || reel_->aspectRatio == aspect) return;
  Reel next = *reel_;
  next.aspectRatio = aspect;
  setReel(std::move(next));
}

void ClipperScreenModel::changeReframe(ReframeMode mode) {
  if (closed_ || !reel_ || reel_->reframe == mode) return;
  Reel next = *reel_;
  next.reframe = mode;
  setReel(std::move(next));
  // A face mode saves and analyses at once. For the other modes the save timer does the work.
  if (isAutoFaceReframe(mode)) reanalyseFaces();
}

// ---- reframe

void ClipperScreenModel::moveFrame(double x, double y) {
  const auto segment = currentSegment();
  if (closed_ || !reel_ || !segment) return;
  // The mode decides how a drag is recorded in the segment. replaceSegment() drops drags that
  // change nothing.
  replaceSegment(segmentWithDraggedCrop(*segment, x, y, reel_->reframe));
}

void ClipperScreenModel::followFacesAgain(const std::string& segmentId) {
  if (!reel_) return;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id != segmentId || !segment.manualCrop) continue;
    // The copy is changed, not the element, because the edit goes through replaceSegment() and
    // yields a new reel.
    ReelSegment next = segment;
    next.manualCrop = false;
    replaceSegment(next);
    // replaceSegment() has replaced the reel being walked, so the loop must not go on.
    return;
  }
}

void ClipperScreenModel::setFacePan(bool on) {
  if (!reel_ || reel_->facePan == on) return;
  Reel next = *reel_;
  next.facePan = on;
  setReel(std::move(next));
}

// Forgets earlier incomplete results first, so the analysis that flushSave() starts can try those
// segments again.
void ClipperScreenModel::reanalyseFaces() {
  if (closed_) return;
  if (faceAnalysis_) faceAnalysis_->clearIncomplete();
  flushSave();
}

// Called after loading and after each flush. Without a face mode it does nothing, and the analysis
// object is made on first need, so a reel that never follows faces does not touch the service.
void ClipperScreenModel::autoAnalyzeFaces() {
  if (closed_ || !reel_) return;
  if (hooks_.faceAnalysisCheck) {
    hooks_.faceAnalysisCheck();
    return;
  }
  if (!isAutoFaceReframe(reel_->reframe)) return;
  if (!faceAnalysis_) {
    faceAnalysis_ = std::make_unique<AutoFaceAnalysis>(
        container_.read(faceReframeServiceProvider), container_.read(jobQueueProvider),
        [this] { return closed_ ? std::nullopt : reel_; });
  }
  const auto alive = token();
  faceAnalysis_->run(reel_, [this, alive](std::exception_ptr error) {
    if (alive.expired()) return;
    if (error) {
      log().warning("face analysis of reel " + reelId_ + " failed", error);
      showMessage(userMessageOf(error), true);
    }
    // Reported after failure as well as success, since both end the busy state.
    refresh(clipper_parts::reframe);
  });
  // The analysis may have started at once.
  refresh(clipper_parts::reframe);
}

bool ClipperScreenModel::analysingFaces() const { return faceAnalysis_ && faceAnalysis_->busy(); }

bool ClipperScreenModel::analysisIncomplete() const {
  return faceAnalysis_ && faceAnalysis_->incomplete();
}

ReframeStatus ClipperScreenModel::reframeStatus() const {
  return reel_ ? reframeStatusOf(*reel_, plan_, reelJobs_) : ReframeStatus{};
}

// The overlay lies over the current source, so a selected segment cut from another source must not
// place a frame on it.
std::optional<ReelSegment> ClipperScreenModel::selectedSegmentOfSource() const {
  auto segment = currentSegment();
  if (!segment || !sourceAssetId_ || segment->assetId != *sourceAssetId_) return std::nullopt;
  return segment;
}

std::optional<CropOverlay> ClipperScreenModel::cropOverlayAt(int64_t positionMs) const {
  if (!reel_) return std::nullopt;
  const auto selected = selectedSegmentOfSource();
  // The pointer refers to the local optional, which lives until the call has returned.
  return buildCropOverlay(*reel_, currentSource(), selected ? &*selected : nullptr, plan_, layouts_,
                          positionMs);
}

void ClipperScreenModel::watchReframe() {
  if (closed_ || !reel_) return;
  // The job listener is added once and kept for the model's life. The first list is read after it
  // is added, so no change falls between the two.
  if (jobListener_ == 0) {
    const auto queue = container_.read(jobQueueProvider);
    jobListener_ = queue->addListener([this, alive = token()] {
      if (!alive.expired()) onJobs();
    });
    reelJobs_ = queue->jobsOf(reelId_);
  }
  ReelReframeRequest request(*reel_);
  // The identity stands for what the plan depends on. Edits that leave it alone, such as a new
  // title if the identity ignores titles, keep the current subscriptions.
  if (request.identity == planIdentity_) return;
  planIdentity_ = request.identity;
  // Old plans are let go before the new ones are watched, otherwise an answer for the former reel
  // would still trigger a refresh.
  planSubscriptions_.clear();
  const auto alive = token();
  const auto update = [this, alive] {
    if (alive.expired()) return;
    readPlans();
    refresh(clipper_parts::reframe);
  };
  planSubscriptions_.push_back(container_.listen(autoReframePlanProvider(request), update));
  planSubscriptions_.push_back(container_.listen(splitScreenLayoutsProvider(request), update));
  // A plan that is ready already may bring no notification, so the current values are read here.
  // watchReframe() runs inside refresh(), which then notifies listeners.
  readPlans();
}

void ClipperScreenModel::readPlans() {
  if (!reel_) return;
  // A plan being computed again leaves the last one shown until it lands.
  const ReelReframeRequest request(*reel_);
  const AsyncValue<AutoReframeKeys> keys = container_.read(autoReframePlanProvider(request));
  const AsyncValue<SplitLayouts> splits = container_.read(splitScreenLayoutsProvider(request));
  // A failed plan reads as an empty one, so its segments show as not analysed instead of keeping
  // outdated keys.
  if (!keys.isLoading()) plan_ = keys.valueOrNull() ? *keys.valueOrNull() : AutoReframeKeys{};
  if (!splits.isLoading()) {
    layouts_ = splits.valueOrNull() ? *splits.valueOrNull() : SplitLayouts{};
  }
}

void ClipperScreenModel::onJobs() {
  if (closed_) return;
  auto jobs = container_.read(jobQueueProvider)->jobsOf(reelId_);
  // Progress reports alone change nothing the screen shows.
  const auto sameStates = [](const std::vector<Job>& a, const std::vector<Job>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Job& x, const Job& y) {
      // Ids, kinds and statuses in the same order are what reframeStatusOf() depends on; a change
      // in length also counts as a difference.
      return x.id == y.id && x.kind == y.kind && x.status == y.status;
    });
  };
  const bool changed = !sameStates(jobs, reelJobs_);
  // Stored even without a visible change, so the next comparison starts from the newest list.
  reelJobs_ = std::move(jobs);
  if (changed) refresh(clipper_parts::reframe);
}

// Finds crop centres with the AI service in three steps: check access, analyse one frame per
// segment in the background, then apply the answers. detectingSubjects_ blocks a second run and is
// cleared on each path that still has a live model.
void ClipperScreenModel::detectSubjectPositions() {
  if (closed_ || !reel_ || detectingSubjects_) return;
  detectingSubjects_ = true;
  refresh(clipper_parts::reframe);
  const auto alive = token();
  checkAiAccess(container_, [this, alive](AiAccess access) {
    if (alive.expired()) return;
    if (!access.ok || !access.client || !reel_) {
      detectingSubjects_ = false;
      if (!access.ok) showMessage(access.message, true);
      refresh(clipper_parts::reframe);
      return;
    }
    showMessage(currentTexts().aiAnalyzingFrames());
    std::vector<SubjectFrame> frames;
    std::map<std::string, std::string> assetOf;
    for (const ReelSegment& segment : reel_->segments) {
      const MediaAsset* source = sourceById(segment.assetId);
      // A segment without a known source has no file to take a frame from, so it is not sent and
      // keeps its crop.
      if (!source) continue;
      // One frame from the middle stands for the whole segment: 2000 to 5000 ms gives 3500. The
      // local file is used here, not the proxy.
      frames.push_back({segment.id, source->localPath, (segment.startMs + segment.endMs) / 2});
      assetOf[segment.id] = segment.assetId;
    }
    // The job owns copies of the client, the service handle and the frames, and never touches the
    // model, which may close while it runs.
    runInBackground(
        [client = access.client, ffmpeg = container_.read(ffmpegServiceProvider),
         frames = std::move(frames)] {
          // Qualified because the member function of the same name would otherwise hide the free
          // one.
          return tandrel::detectSubjectPositions(*client, *ffmpeg, frames);
        },
        [this, alive, assetOf = std::move(assetOf)](
            Result<std::vector<std::pair<std::string, SubjectPosition>>> result) {
          if (alive.expired()) return;
          detectingSubjects_ = false;
          if (!result.ok()) {
            log().warning("subject position failed", result.error());
            showMessage(userMessageOf(result.error()), true);
            refresh(clipper_parts::reframe);
            return;
          }
          applySubjectPositions(result.value(), assetOf);
          showMessage(currentTexts().cropPositionUpdated());
        });
  });
}

void ClipperScreenModel::applySubjectPositions(
    const std::vector<std::pair<std::string, SubjectPosition>>& positions,
    const std::map<std::string, std::string>& assetOf) {
  if (closed_ || !reel_) return;
  // The answers land on the reel as it is now: edits made during the run
  // stay, and a segment removed or moved to another source meanwhile is
  // left alone.
  std::vector<ReelSegment> list = reel_->segments.items();
  bool changed = false;
  for (const auto& [id, position] : positions) {
    for (ReelSegment& segment : list) {
      // Ids are compared first, so at() is reached for a matching segment only. It throws for an
      // id that is missing from assetOf, so the map must cover all answered ids.
      if (segment.id != id || assetOf.at(id) != segment.assetId) continue;
      if (segment.cropX != position.x || segment.cropY != position.y) changed = true;
      segment.cropX = position.x;
      segment.cropY = position.y;
    }
  }
  if (changed) {
    commitReel(reel_->withSegments(std::move(list)), clipper_parts::reframe);
  } else {
    // Needed even without new positions: detectingSubjects_ has just become false and the screen
    // must show it.
    refresh(clipper_parts::reframe);
  }
}

void ClipperScreenModel::setPlatformLimit(PlatformLimit limit) {
  if (limit == platformLimit_) return;
  platformLimit_ = limit;
  // The options part makes refresh() check the reel again for the new limit. The limit is not part
  // of the reel, so nothing is saved.
  refresh(clipper_parts::options);
}

void ClipperScreenModel::setSnapToWords(bool on) {
  if (on == snapToWords_) return;
  snapToWords_ = on;
  refresh(clipper_parts::options);
}

void ClipperScreenModel::setPanelTab(int tab) {
  if (panelTab_ == tab) return;
  panelTab_ = tab;
  refresh(clipper_parts::tab);
}

void ClipperScreenModel::duplicateSegment(const std::string& segmentId) {
  if (!reel_) return;
  std::vector<ReelSegment> list = reel_->segments.items();
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ReelSegment& s) { return s.id == segmentId; });
  if (it == list.end()) return;
  ReelSegment copy = *it;
  // Ids find, select and replace segments, so a copy with the same id could not be told from its
  // source.
  copy.id = newId();
  list.push_back(std::move(copy));
  setReel(reel_->withSegments(std::move(list)));
}

void ClipperScreenModel::deleteSegment(const std::string& segmentId) {
  if (!reel_) return;
  std::vector<ReelSegment> list = reel_->segments.items();
  if (std::erase_if(list, [&](const ReelSegment& s) { return s.id == segmentId; }) == 0) return;
  unsigned parts = 0;
  if (selectedSegmentId_ == segmentId) {
    // A selection pointing at a removed segment must go. The source stays, so the player keeps its
    // file.
    selectedSegmentId_.reset();
    parts |= clipper_parts::selection;
  }
  commitReel(reel_->withSegments(std::move(list)), parts);
}

// Moves one segment so that it ends up at index to. Both indices refer to the ordered list and
// must lie within it.
void ClipperScreenModel::reorder(std::size_t from, std::size_t to) {
  if (!reel_) return;
  std::vector<ReelSegment> ordered = orderedSegments(reel_->segments.items());
  if (from >= ordered.size() || to >= ordered.size() || from == to) return;
  ReelSegment moved = ordered[from];
  ordered.erase(ordered.begin() + static_cast<std::ptrdiff_t>(from));
  // to is the index after the removal: moving 0 to 2 in A, B, C leaves B, C and inserts A at 2,
  // giving B, C, A.
  ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  setReel(reel_->withSegments(std::move(ordered)));
}

void ClipperScreenModel::setStartAtPlayhead(const std::string& segmentId) {
  if (!reel_) return;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id != segmentId) continue;
    ReelSegment next = segment;
    // The flag picks the side to snap to: true for a start, false for an end.
    next.startMs = snapToWord(player_->positionMs().state(), true);
    replaceSegment(next);
    return;
  }
}

void ClipperScreenModel::setEndAtPlayhead(const std::string& segmentId) {
  if (!reel_) return;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id != segmentId) continue;
    ReelSegment next = segment;
    next.endMs = snapToWord(player_->positionMs().state(), false);
    replaceSegment(next);
    return;
  }
}

void ClipperScreenModel::addFromTranscript(SegmentType type, int64_t startMs, int64_t endMs,
                                           const std::string& text) {
  if (closed_ || !reel_) return;
  // Set before the append, so the one refresh it causes already shows the new tab.
  panelTab_ = 0;
  appendSegment(type, startMs, endMs, text, clipper_parts::tab);
  showMessage(currentTexts().addedTo(reel_->title));
}

// ---- quick clip box and AI suggestions

std::optional<std::string> ClipperScreenModel::quickTargetAssetId() const {
  // A source chosen through chooseSource() comes first. Until then the box follows the current
  // source.
  return quickSourceAssetId_ ? quickSourceAssetId_ : sourceAssetId_;
}

void ClipperScreenModel::toggleQuickBox() {
  if (closed_) return;
  quickBoxOpen_ = !quickBoxOpen_;
  // Filled only when empty, so closing and opening the box does not lose typed text.
  if (quickBoxOpen_ && quickText_.empty()) fillClipText();
  refresh(clipper_parts::quickBox);
}

void ClipperScreenModel::setQuickText(std::string text) {
  if (text == quickText_) return;
  quickText_ = std::move(text);
  // The box already shows what was typed; a redraw is needed only to take away an old parse
  // result.
  if (!quickParse_) return;
  quickParse_.reset();
  refresh(clipper_parts::quickBox);
}

bool ClipperScreenModel::fillClipText() {
  if (!reel_) return false;
  const auto source = quickTargetAssetId();
  std::vector<ReelSegment> ofSource;
  for (ReelSegment& segment : orderedSegments(reel_->segments.items())) {
    if (source && segment.assetId == *source) ofSource.push_back(std::move(segment));
  }
  // Remembers the generated text. While quickText_ equals it, the user has typed nothing of their
  // own and the box may be filled again for another source.
  lastQuickText_ = segmentTextLines(ofSource);
  quickText_ = lastQuickText_;
  quickParse_.reset();
  return true;
}

void ClipperScreenModel::refreshClipText() {
  if (closed_ || !fillClipText()) return;
  refresh(clipper_parts::quickBox);
}

void ClipperScreenModel::applyQuickText(bool replace) {
  if (closed_ || !reel_) return;
  quickParse_ = parseQuickClipText(quickText_);
  refresh(clipper_parts::quickBox);
  const auto target = quickTargetAssetId();
  // Tested again after the refresh, because a listener may have closed the model or changed the
  // text, which resets quickParse_.
  if (closed_ || !reel_ || !quickParse_ || quickParse_->hasErrors() || quickParse_->lines.empty() ||
      !target) {
    return;
  }
  std::vector<std::string> sourceIds;
  for (const MediaAsset& asset : sources_) sourceIds.push_back(asset.id);
  std::vector<ReelSegment> list;
  try {
    list =
        buildQuickClipSegments(*quickParse_, reel_->segments.items(), replace, *target, sourceIds);
  } catch (const ValidationFailure& failure) {
    // Nothing has been changed yet at this point, so the reel and the typed text stay as they
    // were.
    showMessage(failure.message(), true);
    return;
  }
  // Taken now, because refreshClipText() resets quickParse_ before the message is shown.
  const auto count = static_cast<int>(quickParse_->lines.size());
  unsigned parts = 0;
  // A selected segment that the text replaced is selected no more.
  if (selectedSegmentId_ && std::none_of(list.begin(), list.end(), [&](const ReelSegment& s) {
        return s.id == *selectedSegmentId_;
      })) {
    selectedSegmentId_.reset();
    parts |= clipper_parts::selection;
  }
  commitReel(reel_->withSegments(std::move(list)), parts);
  // After a replacement the box is rewritten from the reel. After an addition the typed text
  // stays.
  if (replace) refreshClipText();
  showMessage(currentTexts().segmentsAdded(count));
}

void ClipperScreenModel::useSuggestion(const MediaAsset& asset, const ReelSuggestion& suggestion,
                                       bool replace) {
  if (closed_ || !reel_) return;
  std::vector<ReelSegment> added = suggestion.toSegments(asset.id);
  if (added.empty()) return;
  std::vector<ReelSegment> list;
  if (!replace) list = reel_->segments.items();
  list.insert(list.end(), added.begin(), added.end());
  // Compared before the commit, whose listeners could change the text.
  const bool generated = quickText_ == lastQuickText_;
  const bool otherSource = sourceAssetId_ != asset.id;
  // Source and selection are set before the commit, so its refresh opens the right file at the
  // first added segment.
  sourceAssetId_ = asset.id;
  selectedSegmentId_ = added.front().id;
  commitReel(reel_->withSegments(std::move(list)),
             clipper_parts::selection | (otherSource ? clipper_parts::sources : 0U));
  if (generated) refreshClipText();
  showMessage(currentTexts().aiSegmentsUsed(static_cast<int>(added.size())));
}

// ---- source panel and marks

void ClipperScreenModel::chooseSource(const std::string& assetId) {
  if (!sourceById(assetId)) return;
  // The box still holds what it was last given: it follows the source.
  const bool generated = quickText_ == lastQuickText_;
  // Marks are times in one source and mean nothing in another, so they are dropped. Choosing the
  // same source again still counts as a change if a mark was set.
  const bool changed = sourceAssetId_ != assetId || markIn_ || markOut_;
  const bool quickChanged = quickSourceAssetId_ != assetId;
  sourceAssetId_ = assetId;
  quickSourceAssetId_ = assetId;
  markIn_.reset();
  markOut_.reset();
  if (changed || quickChanged) {
    refresh((changed ? clipper_parts::sources | clipper_parts::marks : 0U) |
            (quickChanged ? clipper_parts::quickBox : 0U));
  }
  if (generated) refreshClipText();
}

int64_t ClipperScreenModel::snapToWord(int64_t timeMs, bool isStart) const {
  // canSnap() is tested before wordIndex_ is used; without it the time is returned as it came.
  if (!snapToWords_ || !canSnap()) return timeMs;
  return isStart ? wordIndex_->snapStart(timeMs) : wordIndex_->snapEnd(timeMs);
}

void ClipperScreenModel::markInAtPlayhead() {
  markIn_ = player_->positionMs().state();
  refresh(clipper_parts::marks);
}

void ClipperScreenModel::markOutAtPlayhead() {
  markOut_ = player_->positionMs().state();
  refresh(clipper_parts::marks);
}

void ClipperScreenModel::addFromMarks(SegmentType type) {
  // The raw marks are compared, so equal or reversed marks are refused before snapping moves them.
  if (!markIn_ || !markOut_ || *markIn_ >= *markOut_) {
    showMessage(currentTexts().markInOutFirst(), true);
    return;
  }
  const int64_t start = snapToWord(*markIn_, true);
  const int64_t end = snapToWord(*markOut_, false);
  markIn_.reset();
  markOut_.reset();
  // The marks are cleared either way. If no segment could be added, there was no commit to report
  // them, so that is done here.
  if (!appendSegment(type, start, end, {}, clipper_parts::marks)) refresh(clipper_parts::marks);
}

void ClipperScreenModel::addSegment(SegmentType type, int64_t startMs, int64_t endMs,
                                    const std::string& label) {
  appendSegment(type, startMs, endMs, label, 0);
}

// Adds a segment of the current source to the end of the list and selects it. Returns false, with
// nothing changed and no refresh, when there is no source or reel.
bool ClipperScreenModel::appendSegment(SegmentType type, int64_t startMs, int64_t endMs,
                                       const std::string& label, unsigned parts) {
  const MediaAsset* source = currentSource();
  if (!source || !reel_) return false;
  ReelSegment segment;
  segment.id = newId();
  segment.assetId = source->id;
  segment.type = type;
  segment.startMs = startMs;
  segment.endMs = endMs;
  segment.label = label;
  std::vector<ReelSegment> list = reel_->segments.items();
  list.push_back(segment);
  selectedSegmentId_ = segment.id;
  commitReel(reel_->withSegments(std::move(list)), parts | clipper_parts::selection);
  return true;
}

void ClipperScreenModel::selectSegment(const std::string& segmentId) {
  if (!reel_) return;
  std::optional<ReelSegment> found;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id == segmentId) found = segment;
  }
  if (!found) return;
  selectedSegmentId_ = found->id;
  const bool otherSource = sourceAssetId_ != found->assetId;
  sourceAssetId_ = found->assetId;
  // Compared after the refresh to learn whether openCurrentSource() opened another file.
  const auto before = loadedSourcePath_;
  refresh(clipper_parts::selection | (otherSource ? clipper_parts::sources : 0U));
  // A newly opened source starts at the selected segment already.
  if (loadedSourcePath_ == before) detach(player_->seekTo(found->startMs));
}

// Changes the selection alone: source and playhead stay, unlike selectSegment().
void ClipperScreenModel::selectFromStrip(const std::string& segmentId) {
  if (!reel_ || selectedSegmentId_ == segmentId) return;
  selectedSegmentId_ = segmentId;
  refresh(clipper_parts::selection);
}

void ClipperScreenModel::trimSegment(const std::string& segmentId, int64_t startMs, int64_t endMs) {
  if (!reel_) return;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id != segmentId) continue;
    ReelSegment next = segment;
    next.startMs = startMs;
    next.endMs = endMs;
    replaceSegment(next);
    return;
  }
}

void ClipperScreenModel::playSegment(const std::string& segmentId) {
  if (!reel_) return;
  std::optional<ReelSegment> found;
  for (const ReelSegment& segment : reel_->segments) {
    if (segment.id == segmentId) found = segment;
  }
  const MediaAsset* source = found ? sourceById(found->assetId) : nullptr;
  if (!source) return;
  // A playing reel ends first: the range plays from the segment's own file.
  if (player_->currentEntry().state()) detach(player_->stop());
  const bool otherSource = sourceAssetId_ != found->assetId;
  selectedSegmentId_ = found->id;
  sourceAssetId_ = found->assetId;
  const std::string path = sourcePathOf(*source);
  std::optional<std::string> open;
  if (loadedSourcePath_ != path) {
    open = path;
    // Recorded before the refresh below, which would otherwise open the same file a second time
    // and disturb the range.
    loadedSourcePath_ = path;
    player_->setFrameRate(frameRateOf(*source));
  }
  detach(openThenPlay(player_, std::move(open), found->startMs, found->endMs));
  refresh(clipper_parts::selection | (otherSource ? clipper_parts::sources : 0U));
}

void ClipperScreenModel::playReel() {
  if (!reel_) return;
  std::vector<ReelSegment> taken;
  std::vector<PlaybackEntry> entries;
  for (const ReelSegment& segment : orderedSegments(reel_->segments.items())) {
    const MediaAsset* source = sourceById(segment.assetId);
    // Left out of both lists, so entry i of the playlist is always segment i of taken.
    if (!source) continue;
    PlaybackEntry entry;
    entry.path = sourcePathOf(*source);
    entry.inMs = segment.startMs;
    entry.outMs = segment.endMs;
    entries.push_back(std::move(entry));
    taken.push_back(segment);
  }
  if (entries.empty()) return;
  // Set before the playlist loads, because the entry change it causes looks the segment up here.
  playlistSegments_ = std::move(taken);
  // The playlist takes over the player, so no single file counts as loaded. A later selection or
  // refresh then opens its source again.
  loadedSourcePath_.reset();
  detach(player_->loadPlaylist(std::move(entries), 0, true));
}

void ClipperScreenModel::onPlaylistEntryChanged() {
  if (closed_) return;
  const auto entry = player_->currentEntry().state();
  // The playlist has ended; the last segment played stays selected.
  if (!entry) {
    playlistSegments_.reset();
    return;
  }
  // An entry change without a matching segment list is ignored instead of reading past the end.
  if (!playlistSegments_ || *entry >= playlistSegments_->size()) return;
  const ReelSegment& segment = (*playlistSegments_)[*entry];
  const bool otherSource = sourceAssetId_ != segment.assetId;
  selectedSegmentId_ = segment.id;
  sourceAssetId_ = segment.assetId;
  loadedSourcePath_.reset();
  refresh(clipper_parts::selection | (otherSource ? clipper_parts::sources : 0U));
}

// ---- keyboard

ClipperScreenModel::CommandActions ClipperScreenModel::commandActions() {
  // The actions refer to the model and its player, so they may be called only while both exist.
  CommandActions actions = playbackShortcutActions(*player_);
  actions.emplace_back("play.markIn", [this] { markInAtPlayhead(); });
  actions.emplace_back("play.markOut", [this] { markOutAtPlayhead(); });
  actions.emplace_back("cut.addHook", [this] { addFromMarks(SegmentType::hook); });
  actions.emplace_back("cut.addClip", [this] { addFromMarks(SegmentType::clip); });
  actions.emplace_back("app.save", [this] { saveNow(); });
  actions.emplace_back("app.export", [this] { exportReel(); });
  actions.emplace_back("app.render", [this] { renderReel(); });
  return actions;
}

ClipperScreenModel::CommandPredicates ClipperScreenModel::commandEnabled() {
  // Both commands return early without segments; these tests let the interface show that
  // beforehand.
  return {{"app.export", [this] { return hasSegments(); }},
          {"app.render", [this] { return hasSegments(); }}};
}

}  // namespace tandrel
