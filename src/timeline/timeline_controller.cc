/*
 * Owns the snapshot being edited, its undo and redo history, the layouts derived from it and its
 * saving. Snapshots are immutable and shared: a commit, undo or redo builds a new one and passes
 * it to load, which replaces the current one, drops what was derived from the old and restarts the
 * save timer, and listeners are told afterwards. Saves run one at a time, and each load gets a
 * number so that a finished save can record which state it wrote.
 */
#include "timeline/timeline_controller.h"

#include <algorithm>
#include <utility>

#include "captions/caption_track.h"
#include "core/app_failure.h"
#include "core/logging.h"
#include "timeline/caption_line_layout.h"
#include "timeline/caption_shift.h"
#include "timeline/link_maintenance.h"
#include "timeline/playback_composition.h"
#include "timeline/reel_store.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

const Logger& log() { return logger("TimelineController"); }

// `resolved`: a composition made by withDefaultTracks that the snapshot
// may share lists with.
SnapshotPtr withDefaultTracks(const EditorSnapshot& snapshot,
                              const ReelComposition* resolved = nullptr) {
  return std::make_shared<const EditorSnapshot>(
      EditorSnapshot{snapshot.reel, snapshot.composition.withDefaultTracks(resolved)});
}

}  // namespace

TimelineController::TimelineController(std::shared_ptr<ReelStore> store, EditorSnapshot opening,
                                       std::shared_ptr<TimerClock> clock)
    : store_(std::move(store)),
      clock_(std::move(clock)),
      current_(std::make_shared<const EditorSnapshot>(std::move(opening))),
      saveFailed_(std::make_shared<SaveFailureListener>()),
      self_(std::make_shared<TimelineController*>(this)) {}

TimelineController::~TimelineController() {
  // Runs while the store and the snapshot are still there for a last save. Clearing the shared
  // pointer afterwards makes late timer and save callbacks leave the controller alone.
  dispose();
  *self_ = nullptr;
}

TimelineController::ListenerId TimelineController::addListener(Listener listener) {
  const ListenerId id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void TimelineController::removeListener(ListenerId id) {
  // An unknown id changes nothing.
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void TimelineController::setSaveFailureListener(SaveFailureListener listener) {
  *saveFailed_ = std::move(listener);
}

void TimelineController::notify() {
  // Any number of notices during a hold become one when the last hold is released.
  if (holds_ > 0) {
    heldNotice_ = true;
    return;
  }
  // A copy: a listener may add or remove listeners.
  const auto listeners = listeners_;
  // A listener removed during this round is still called in it.
  for (const auto& [id, listener] : listeners) listener();
}

void TimelineController::releaseHold() {
  if (--holds_ > 0) return;
  // Both flags are cleared before their callbacks run, so a callback can start a new hold and have
  // notices gathered again.
  if (std::exchange(heldSaveState_, false)) saveStateChanged();
  if (!heldNotice_) return;
  heldNotice_ = false;
  notify();
}

void TimelineController::saveStateChanged() {
  if (holds_ > 0) {
    heldSaveState_ = true;
    return;
  }
  if (saveStateListener_) saveStateListener_();
}

// ---- layouts

const TimelineLayout& TimelineController::layout() const {
  if (!cachedLayout_) {
    cachedLayout_ = std::make_shared<const TimelineLayout>(
        TimelineLayout::compute(current_->reel, current_->composition));
  }
  return *cachedLayout_;
}

std::shared_ptr<const TimelineLayout> TimelineController::layoutShared() const {
  layout();
  // The shared pointer keeps this layout alive after the next load, which a reference from
  // layout() does not.
  return cachedLayout_;
}

const std::vector<CaptionLineLayout>& TimelineController::captionLayouts() const {
  layout();
  // Tied to the layout object they were made from, so a new layout makes them stale without a
  // reset elsewhere.
  if (captionLayouts_ && captionLayoutsFrom_ == cachedLayout_) return *captionLayouts_;
  const CaptionTrack& track = current_->composition.captions;
  captionLayouts_ = std::make_shared<const std::vector<CaptionLineLayout>>(
      track.lines ? layoutCaptionLines(*cachedLayout_, *track.lines, track.synced)
                  : std::vector<CaptionLineLayout>{});
  captionLayoutsFrom_ = cachedLayout_;
  return *captionLayouts_;
}

const TimelineLayout& TimelineController::effectiveLayout() const {
  // A preview replaces only the composition; the segments still come from the current reel.
  if (!preview_) return layout();
  if (!previewLayout_) {
    previewLayout_ = std::make_shared<const TimelineLayout>(
        TimelineLayout::compute(current_->reel, preview_->composition));
  }
  return *previewLayout_;
}

std::shared_ptr<const TimelineLayout> TimelineController::effectiveLayoutShared() const {
  effectiveLayout();
  return preview_ ? previewLayout_ : cachedLayout_;
}

const ReelComposition& TimelineController::effectiveComposition() const {
  const ReelComposition* source = preview_ ? &preview_->composition : &current_->composition;
  if (source != effectiveSource_) {
    effectiveSource_ = source;
    // Keeps the source alive so that its address names it while cached.
    effectiveSourceOwner_ = preview_ ? std::shared_ptr<const void>(preview_) : current_;
    auto result = playbackComposition(*source);
    // No result means the source can be used as it is, so it is returned without a copy.
    effectiveResult_ =
        result ? std::make_shared<const ReelComposition>(std::move(*result)) : nullptr;
  }
  return effectiveResult_ ? *effectiveResult_ : *source;
}

// ---- commits

void TimelineController::commit(ReelComposition composition, Key key) {
  commitSnapshot(EditorSnapshot{current_->reel, std::move(composition)}, std::move(key));
}

void TimelineController::updateSegmentSettings(const std::string& segmentId,
                                               const SegmentSettings& settings, Key key) {
  commit(current_->composition.withSegmentSettings(segmentId, settings), std::move(key));
}

void TimelineController::commitReel(Reel reel, Key key) {
  commitSnapshot(EditorSnapshot{std::move(reel), current_->composition}, std::move(key));
}

void TimelineController::setAudioMix(const AudioMixSettings& mix) {
  ReelComposition next = current_->composition;
  next.audioMix = mix;
  // The fixed key lets quick successive mix changes, such as a dragged slider, share one undo
  // step.
  commit(std::move(next), "mix");
}

void TimelineController::commitSnapshot(EditorSnapshot nextValue, Key key) {
  const auto now = clock_->now();
  // A merged commit adds no undo entry, so undo returns to the state before the first of the run.
  // The window counts from the latest commit: three commits with one key, each within
  // kCoalesceWindow of the one before, make a single step however long they take together. A
  // commit with the gesture's key ignores the window, and one without a key never merges.
  const bool merges = key && key == lastCoalesceKey_ && lastCommitTime_ &&
                      (key == gestureKey_ || now - *lastCommitTime_ < kCoalesceWindow);
  if (!merges) {
    undoStack_.push_back(current_);
    if (undoStack_.size() > kUndoDepth) undoStack_.erase(undoStack_.begin());
  }
  redoStack_.clear();
  lastCoalesceKey_ = std::move(key);
  lastCommitTime_ = now;

  auto next = std::make_shared<const EditorSnapshot>(std::move(nextValue));
  std::shared_ptr<const TimelineLayout> nextLayout;
  // Reads next when called, so it follows the replacements below. Each of them must reset
  // nextLayout, or the layout of the earlier snapshot would be used.
  const std::function<const TimelineLayout&()> layoutOfNext = [&]() -> const TimelineLayout& {
    if (!nextLayout) {
      nextLayout = std::make_shared<const TimelineLayout>(
          TimelineLayout::compute(next->reel, next->composition));
    }
    return *nextLayout;
  };
  // Made only when asked: an overlay's commit needs no layout of either.
  const std::function<const TimelineLayout&()> before = [this]() -> const TimelineLayout& {
    return layout();
  };
  if (auto linked = maintainLinks(*current_, before, *next, layoutOfNext, linkage_, newId)) {
    next = std::make_shared<const EditorSnapshot>(EditorSnapshot{next->reel, std::move(*linked)});
    nextLayout.reset();
  }
  // Comes after the link step so that captions are shifted by the positions the linked items ended
  // up with.
  if (auto captions = shiftedCaptions(*current_, before, *next, layoutOfNext)) {
    ReelComposition shifted = next->composition;
    shifted.captions = std::move(*captions);
    next = std::make_shared<const EditorSnapshot>(EditorSnapshot{next->reel, std::move(shifted)});
    nextLayout.reset();
  }
  // The opening snapshot is stored without the track step, so sharing lists with the current
  // composition waits until one has gone through load.
  auto loaded = withDefaultTracks(*next, currentResolved_ ? &current_->composition : nullptr);
  // Track placement changes no time, so the layout of next is the loaded one's.
  load(std::move(loaded));
  // Must follow load, which clears the cached layout. If no step asked for a layout this is null,
  // and layout() computes it on demand.
  cachedLayout_ = std::move(nextLayout);
  notify();
}

void TimelineController::load(SnapshotPtr next) {
  current_ = std::move(next);
  currentResolved_ = true;
  cachedLayout_.reset();
  // The preview was built on the snapshot being replaced.
  preview_.reset();
  previewLayout_.reset();
  // Undo and redo pass here too, so stepping back also counts as a state to be saved.
  ++loadCount_;
  restartSaveTimer(kSaveDelay);
}

void TimelineController::undo() { stepHistory(undoStack_, redoStack_); }

void TimelineController::redo() { stepHistory(redoStack_, undoStack_); }

void TimelineController::stepHistory(std::vector<SnapshotPtr>& from, std::vector<SnapshotPtr>& to) {
  if (from.empty()) return;
  to.push_back(current_);
  // The next commit then starts its own undo step even if its key matches the one before the undo.
  lastCoalesceKey_.reset();
  auto snapshot = std::move(from.back());
  from.pop_back();
  load(withDefaultTracks(*snapshot));
  notify();
}

// ---- saving

void TimelineController::restartSaveTimer(std::chrono::milliseconds delay) {
  cancelSaveTimer();
  if (disposed_) return;
  // The timer may fire after the controller is gone, so the callback holds only a weak reference
  // to the cell that points to it.
  std::weak_ptr<TimelineController*> self = self_;
  saveTimer_ = clock_->startTimer(delay, [self] {
    // The id is cleared before saveNow, which would otherwise cancel a timer that has already
    // fired.
    if (auto owner = self.lock(); owner && *owner) {
      (*owner)->saveTimer_ = 0;
      (*owner)->saveNow();
    }
  });
  saveStateChanged();
}

void TimelineController::cancelSaveTimer() {
  if (saveTimer_ == 0) return;
  clock_->cancelTimer(saveTimer_);
  saveTimer_ = 0;
  saveStateChanged();
}

void TimelineController::saveNow(SaveDone done) {
  cancelSaveTimer();
  if (done) saveWaiters_.push_back(std::move(done));
  // The running save may hold an older snapshot, so another is queued and the waiter stays in the
  // list until that one ends.
  if (saveInFlight_) {
    saveAgain_ = true;
    return;
  }
  startSave();
}

void TimelineController::startSave() {
  saveInFlight_ = true;
  saveAgain_ = false;
  // Taken together with the snapshot: if load 5 is being written and an edit makes load 6, the end
  // of the save records 5 and the edit still counts as unsaved.
  const uint64_t writing = loadCount_;
  const SnapshotPtr snapshot = current_;
  std::weak_ptr<TimelineController*> self = self_;
  saveSnapshot(*store_, snapshot, [self, writing](Result<void> result) {
    if (auto owner = self.lock(); owner && *owner) (*owner)->finishSave(writing, result);
  });
}

void TimelineController::finishSave(uint64_t writtenLoad, const Result<void>& result) {
  saveInFlight_ = false;
  if (result.ok()) {
    savedLoadCount_ = std::max(savedLoadCount_, writtenLoad);
  } else {
    const std::string message = userMessageOf(result.error());
    log().warning("saving reel " + current_->reel.id + " failed: " + message);
    if (*saveFailed_) (*saveFailed_)(message);
  }
  // Waiters hear of success only once the newest state is written, so edits made during the save
  // cause another one first. After a failure they get the error at once and a retry is scheduled.
  const bool again = saveAgain_ || (result.ok() && !saveWaiters_.empty() && hasUnsavedChanges());
  if (again && result.ok()) {
    startSave();
    return;
  }
  saveAgain_ = false;
  saveStateChanged();
  // Moved out before the calls, since a waiter may ask for a new save or dispose of the
  // controller; the loop then touches only local values.
  auto waiters = std::move(saveWaiters_);
  saveWaiters_.clear();
  if (!result.ok() && !disposed_) restartSaveTimer(kSaveRetryDelay);
  for (auto& waiter : waiters) waiter(result);
}

void TimelineController::close(SaveDone done) {
  cancelSaveTimer();
  // With nothing to write, done is called before close returns. It must be set, as it is called
  // without a check.
  if (!hasUnsavedChanges() && !saveInFlight_) {
    dispose();
    done(Result<void>::success());
    return;
  }
  std::weak_ptr<TimelineController*> self = self_;
  saveNow([self, done = std::move(done)](Result<void> result) {
    // After a failed save the controller stays usable, so the edits are not lost and the caller
    // can decide what to do.
    if (auto owner = self.lock(); owner && *owner && result.ok()) (*owner)->dispose();
    done(result);
  });
}

void TimelineController::dispose() {
  if (disposed_) return;
  if (hasUnsavedChanges()) {
    // Written without the controller waiting; a failure is still reported.
    const SnapshotPtr snapshot = current_;
    // The report keeps the listener's shared cell and the reel id instead of the controller, which
    // may be gone by the time the write ends.
    auto failed = saveFailed_;
    auto report = [failed, id = snapshot->reel.id](const Result<void>& result) {
      if (result.ok()) return;
      const std::string message = userMessageOf(result.error());
      log().severe("final save of reel " + id + " failed: " + message);
      if (*failed) (*failed)(message);
    };
    saveSnapshot(*store_, snapshot, report);
    savedLoadCount_ = loadCount_;
  }
  // Done before the listeners are dropped, so the save state listener still hears that the timer
  // ended.
  cancelSaveTimer();
  disposed_ = true;
  listeners_.clear();
  saveStateListener_ = nullptr;
}

// ---- preview

void TimelineController::setMarks(std::optional<int64_t> in, std::optional<int64_t> out) {
  if (in == markIn_ && out == markOut_) return;
  markIn_ = in;
  markOut_ = out;
  notify();
}

void TimelineController::setPreviewOverride(std::shared_ptr<const PreviewOverride> override) {
  // Compared by pointer, so a new object with equal content still notifies. Null ends the preview.
  if (override == preview_) return;
  preview_ = std::move(override);
  previewLayout_.reset();
  notify();
}

}  // namespace tandrel
