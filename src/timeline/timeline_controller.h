#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/timer_clock.h"
#include "timeline/editor_snapshot.h"
#include "timeline/selected_item.h"

namespace tandrel {

class ReelStore;
struct AudioMixSettings;
struct CaptionLineLayout;
struct Transcript;
struct TimelineLayout;

// The editing model of one open reel: the current EditorSnapshot, undo and
// redo stacks, the selection, the preview override and the save after edits.
// Main thread only. Edit operations live outside this class (ops/): they read
// the current state, build the next snapshot and end in exactly one commit or
// in none.
class TimelineController {
 public:
  using Key = std::optional<std::string>;
  using Listener = std::function<void()>;
  using ListenerId = uint64_t;
  using SaveDone = std::function<void(Result<void>)>;
  // Told the user message of a failed save (the state stays unsaved and the
  // save is retried).
  using SaveFailureListener = std::function<void(const std::string& message)>;

  static constexpr std::chrono::milliseconds kSaveDelay{600};
  static constexpr std::chrono::milliseconds kCoalesceWindow{800};
  static constexpr std::chrono::milliseconds kSaveRetryDelay{5000};
  static constexpr std::size_t kUndoDepth = 100;

  // No save is scheduled and nobody is told.
  TimelineController(std::shared_ptr<ReelStore> store, EditorSnapshot opening,
                     std::shared_ptr<TimerClock> clock = mainLoopTimerClock());
  ~TimelineController();
  TimelineController(const TimelineController&) = delete;
  TimelineController& operator=(const TimelineController&) = delete;

  // Listeners are told synchronously, in registration order, after every
  // load (commit, undo, redo), a change of the preview override and a change
  // of the selection.
  ListenerId addListener(Listener listener);
  void removeListener(ListenerId id);

  // While one lives, listeners are not told: the changes made meanwhile are
  // told once when the last hold ends (nothing when nothing changed); so is
  // the save state listener. For an operation of many commits, whose steps
  // no listener needs to see.
  class NotifyHold {
   public:
    explicit NotifyHold(TimelineController& controller) : controller_(&controller) {
      ++controller_->holds_;
    }
    ~NotifyHold() { controller_->releaseHold(); }
    NotifyHold(const NotifyHold&) = delete;
    NotifyHold& operator=(const NotifyHold&) = delete;

   private:
    TimelineController* controller_;
  };
  [[nodiscard]] NotifyHold holdNotifications() { return NotifyHold(*this); }
  void setSaveFailureListener(SaveFailureListener listener);
  // Told when a save is scheduled or unscheduled, starts or ends (the
  // editor's save-state label).
  void setSaveStateListener(Listener listener) { saveStateListener_ = std::move(listener); }

  // ---- current state
  const SnapshotPtr& currentSnapshot() const { return current_; }
  const EditorSnapshot& current() const { return *current_; }
  const Reel& reel() const { return current_->reel; }
  const ReelComposition& composition() const { return current_->composition; }
  // The layout of the current snapshot, computed once per snapshot.
  const TimelineLayout& layout() const;
  // The same as a shared value: a new object for each snapshot.
  std::shared_ptr<const TimelineLayout> layoutShared() const;
  // The layouts of the composition's caption lines (empty without lines),
  // remembered with the layout object they were computed from.
  const std::vector<CaptionLineLayout>& captionLayouts() const;
  // The layout playback shows: of the preview override when set.
  const TimelineLayout& effectiveLayout() const;
  // The same layout as a shared value: a new object whenever it changes, so
  // holders can tell a layout they kept from the present one.
  std::shared_ptr<const TimelineLayout> effectiveLayoutShared() const;
  // The composition playback uses: solo and track gains applied to the
  // override's or the current composition; computed once per source.
  const ReelComposition& effectiveComposition() const;

  // ---- commits. A key equal to the previous commit's merges into the
  // previous undo step when it is the gesture key or less than 800 ms
  // (monotonic) passed since that commit.
  void commit(ReelComposition composition, Key key = std::nullopt);
  void commitReel(Reel reel, Key key = std::nullopt);
  // Commits the composition with the segment's settings replaced.
  void updateSegmentSettings(const std::string& segmentId, const SegmentSettings& settings,
                             Key key = std::nullopt);
  void commitSnapshot(EditorSnapshot next, Key key = std::nullopt);
  void setAudioMix(const AudioMixSettings& mix);
  // The coalescing key of the pointer drag in progress: while it is set,
  // every commit under it joins one undo step however long the drag lasts.
  const Key& gestureKey() const { return gestureKey_; }
  void setGestureKey(Key key) { gestureKey_ = std::move(key); }

  // ---- history
  void undo();
  void redo();
  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  std::size_t undoCount() const { return undoStack_.size(); }
  std::size_t redoCount() const { return redoStack_.size(); }

  // ---- saving
  // Writes the current snapshot's reel, segments and composition in one
  // transaction.
  // done (optional) gets the outcome; a failure is also reported to the save
  // failure listener and retried after kSaveRetryDelay.
  void saveNow(SaveDone done = {});
  // True while some loaded state is not yet written.
  bool hasUnsavedChanges() const { return loadCount_ != savedLoadCount_; }
  bool isSaveScheduled() const { return saveTimer_ != 0; }
  // Ends editing: writes what is unsaved and then tells done; on a failure
  // the controller keeps its state (the editor may offer to try again).
  void close(SaveDone done);
  // Stops timers and drops listeners. Unsaved state is still written; a
  // failure of that write is logged and reported to the save failure
  // listener, which outlives the controller.
  void dispose();
  bool disposed() const { return disposed_; }

  // ---- preview
  void setPreviewOverride(std::shared_ptr<const PreviewOverride> override);
  void clearPreviewOverride() { setPreviewOverride(nullptr); }
  const std::shared_ptr<const PreviewOverride>& previewOverride() const { return preview_; }

  // ---- switches and editor-fed state
  bool mainMagnet() const { return mainMagnet_; }
  void setMainMagnet(bool on) { mainMagnet_ = on; }
  bool linkage() const { return linkage_; }
  void setLinkage(bool on) { linkage_ = on; }
  using Transcripts = std::map<std::string, std::shared_ptr<const Transcript>>;
  const Transcripts& transcripts() const { return transcripts_; }
  void setTranscripts(Transcripts transcripts) { transcripts_ = std::move(transcripts); }
  // Asset id -> file of media removed from the project while items used it.
  std::map<std::string, std::string>& pendingMediaRemovals() { return pendingMediaRemovals_; }
  std::optional<int64_t> markIn() const { return markIn_; }
  std::optional<int64_t> markOut() const { return markOut_; }
  // Marks are view state: never committed, undone or saved. Listeners are
  // told when either changes (ops/markers.h holds the rules).
  void setMarks(std::optional<int64_t> in, std::optional<int64_t> out);

  // ---- selection
  const std::optional<SelectedItem>& primarySelection() const { return primary_; }
  // The other selected items, in insertion order, never the primary.
  const std::vector<SelectedItem>& selectionSet() const { return selectionSet_; }
  // Replaces the whole selection; tells the listeners when it changed.
  void setSelection(std::optional<SelectedItem> primary, std::vector<SelectedItem> others);
  // Selects the item with its group and linked things; none clears.
  void select(std::optional<SelectedItem> item);

  // ---- lookups on the current snapshot
  bool isSegmentId(const std::string& id) const;
  // Of a video or audio clip, else of a segment's stored settings.
  std::optional<std::string> linkIdOf(const std::string& id) const;
  // Videos, audio clips, then segments sharing the link id (linkage on).
  std::vector<std::string> linkedItemIds(const std::string& id) const;
  // The things selected together with an item: its group, then its links.
  std::vector<SelectedItem> selectionWithGroup(const std::optional<SelectedItem>& item) const;

 private:
  void load(SnapshotPtr next);
  // Undo and redo: current goes onto `to`, the last of `from` is loaded.
  void stepHistory(std::vector<SnapshotPtr>& from, std::vector<SnapshotPtr>& to);
  void notify();
  void releaseHold();
  void startSave();
  void finishSave(uint64_t writtenLoad, const Result<void>& result);
  void restartSaveTimer(std::chrono::milliseconds delay);
  void cancelSaveTimer();
  // Tells the save state listener now, or when the last hold ends.
  void saveStateChanged();

  std::shared_ptr<ReelStore> store_;
  std::shared_ptr<TimerClock> clock_;
  SnapshotPtr current_;
  // Whether current_ went through withDefaultTracks (the opening snapshot
  // is taken as given).
  bool currentResolved_ = false;
  std::vector<SnapshotPtr> undoStack_;  // oldest first
  std::vector<SnapshotPtr> redoStack_;
  TimerClock::TimerId saveTimer_ = 0;
  std::optional<SelectedItem> primary_;
  std::vector<SelectedItem> selectionSet_;
  mutable std::shared_ptr<const TimelineLayout> cachedLayout_;
  mutable std::shared_ptr<const TimelineLayout> captionLayoutsFrom_;
  mutable std::shared_ptr<const std::vector<CaptionLineLayout>> captionLayouts_;
  Key lastCoalesceKey_;
  Key gestureKey_;
  std::optional<TimerClock::TimePoint> lastCommitTime_;
  bool mainMagnet_ = true;
  bool linkage_ = true;
  Transcripts transcripts_;
  std::shared_ptr<const PreviewOverride> preview_;
  mutable std::shared_ptr<const TimelineLayout> previewLayout_;
  mutable const ReelComposition* effectiveSource_ = nullptr;
  mutable std::shared_ptr<const void> effectiveSourceOwner_;
  mutable std::shared_ptr<const ReelComposition> effectiveResult_;
  std::optional<int64_t> markIn_;
  std::optional<int64_t> markOut_;
  std::map<std::string, std::string> pendingMediaRemovals_;

  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId nextListenerId_ = 1;
  int holds_ = 0;
  bool heldNotice_ = false;
  bool heldSaveState_ = false;
  std::shared_ptr<SaveFailureListener> saveFailed_;
  Listener saveStateListener_;
  // Saving: every load counts up; a save records the count it wrote.
  uint64_t loadCount_ = 0;
  uint64_t savedLoadCount_ = 0;
  bool saveInFlight_ = false;
  bool saveAgain_ = false;
  std::vector<SaveDone> saveWaiters_;
  bool disposed_ = false;
  std::shared_ptr<TimelineController*> self_;  // cleared on destruction
};

}  // namespace tandrel
