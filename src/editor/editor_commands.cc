// The editor's keyboard commands and transport: the command map handed to
// the editor's keyboard scope, the J/K/L shuttle, frame steps, jumps,
// markers, snapping and saving.
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/app_settings.h"
#include "core/container.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "l10n/current_texts.h"
#include "preview/editor_playback.h"
#include "preview/shuttle.h"
#include "timeline/model_helpers.h"
#include "timeline/ops/deletion.h"
#include "timeline/ops/groups.h"
#include "timeline/ops/item_updates.h"
#include "timeline/ops/markers.h"
#include "timeline/ops/multicam_switch.h"
#include "timeline/ops/selection.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// The shuttle's tick.
constexpr std::chrono::milliseconds kShuttleTick{66};
// Steps count frames of 30 per second.
constexpr int64_t kStepFramesPerSecond = 30;

}  // namespace

// ---- the command map

EditorScreenState::CommandActions EditorScreenState::commandActions() {
  // Runs f with the controller while a reel is open.
  auto withController = [this](void (*f)(EditorScreenState&, TimelineController&)) {
    // The controller is looked up when the command runs, not when the map is built, so the map
    // stays usable when a reel is opened or closed later. The handler is a plain function pointer
    // and cannot capture, which is why it is handed both the screen state and the controller.
    return [this, f] {
      if (controller_ && !closed_) f(*this, *controller_);
    };
  };
  using S = EditorScreenState;
  using C = TimelineController;
  auto tool = [this](TrimTool t) { return [this, t] { setTool(t); }; };
  auto nudge = [this](int frames) { return [this, frames] { nudgeSelection(frames); }; };
  auto split = [this](SplitRemoval r) { return [this, r] { splitAtPlayhead(r); }; };
  return {
      {"edit.undo", withController([](S&, C& c) { c.undo(); })},
      {"edit.redo", withController([](S&, C& c) { c.redo(); })},
      {"edit.copy", [this] { copySelection(); }},
      {"edit.cut", [this] { cutSelection(); }},
      {"edit.paste", [this] { pasteClipboard(); }},
      {"edit.duplicate", [this] { duplicateSelection(); }},
      {"edit.selectAll", withController([](S&, C& c) { selectAll(c); })},
      {"edit.delete", withController([](S&, C& c) { deleteSelected(c); })},
      {"edit.rippleDelete", withController([](S&, C& c) { rippleDeleteSelected(c); })},
      {"edit.copyAttributes", [this] { copyAttributes(); }},
      {"edit.pasteAttributes", [this] { pasteAttributes(); }},
      {"edit.group", withController([](S&, C& c) { groupSelected(c); })},
      {"edit.ungroup", withController([](S&, C& c) { ungroupSelected(c); })},
      {"edit.toggleEnabled", withController([](S& s, C& c) {
         const auto ids = s.selectedItemIds();
         if (!ids.empty()) toggleItemsEnabled(c, ids);
       })},
      {"edit.nudgeLeft", nudge(-1)},
      {"edit.nudgeRight", nudge(1)},
      {"edit.nudgeLeft10", nudge(-10)},
      {"edit.nudgeRight10", nudge(10)},
      {"cut.split", split(SplitRemoval::none)},
      {"cut.trimStart", split(SplitRemoval::before)},
      {"cut.trimEnd", split(SplitRemoval::after)},
      {"cut.selectAtPlayhead", withController([](S& s, C& c) { selectItemAt(c, s.playheadMs()); })},
      {"play.playPause", [this] { togglePlay(); }},
      {"play.reverse", [this] { shuttleReverseKey(); }},
      {"play.stop", [this] { stopKey(); }},
      {"play.forward", [this] { shuttleForwardKey(); }},
      {"play.prevFrame", [this] { stepFrames(-1); }},
      {"play.nextFrame", [this] { stepFrames(1); }},
      {"play.back1s", [this] { stepFrames(-static_cast<int>(kStepFramesPerSecond)); }},
      {"play.forward1s", [this] { stepFrames(static_cast<int>(kStepFramesPerSecond)); }},
      {"play.goStart", withController([](S& s, C&) { s.seekPreview(0); })},
      {"play.goEnd", withController([](S& s, C&) { s.seekPreview(s.timelineLength()); })},
      {"play.prevCut", [this] { jumpToEditPoint(true); }},
      {"play.nextCut", [this] { jumpToEditPoint(false); }},
      {"play.markIn", withController([](S& s, C& c) { setMarkIn(c, s.playheadMs()); })},
      {"play.markOut", withController([](S& s, C& c) { setMarkOut(c, s.playheadMs()); })},
      {"play.clearMarks", withController([](S&, C& c) { clearMarks(c); })},
      {"play.loopRange", withController([](S& s, C&) { s.toggleLoopMarkedRange(); })},
      {"timeline.zoomIn",
       [this] {
         // The zoom factors 1.25 and 0.8 are reciprocals, so zooming in and out once multiplies to
         // 1. The handle's functions may be unset, hence the test before each call.
         if (timelineHandle_.zoomBy) timelineHandle_.zoomBy(1.25, std::nullopt);
       }},
      {"timeline.zoomOut",
       [this] {
         if (timelineHandle_.zoomBy) timelineHandle_.zoomBy(0.8, std::nullopt);
       }},
      {"timeline.zoomFit",
       [this] {
         if (timelineHandle_.zoomToFit) timelineHandle_.zoomToFit();
       }},
      {"timeline.snapping", [this] { toggleSnapping(); }},
      {"timeline.marker", withController([](S& s, C& c) { toggleMarkerAt(c, s.playheadMs()); })},
      {"timeline.nextMarker", [this] { jumpToMarker(false); }},
      {"timeline.prevMarker", [this] { jumpToMarker(true); }},
      {"view.fullPreview", [this] { setFullPreview(!fullPreview_); }},
      {"app.save", [this] { saveNow(); }},
      {"app.export", [this] { openExport(); }},
      {"app.render", [this] { openRender(); }},
      {"tool.select", [this] { selectToolOrCancelPreview(); }},
      {"tool.blade", tool(TrimTool::blade)},
      {"tool.ripple", tool(TrimTool::ripple)},
      {"tool.roll", tool(TrimTool::roll)},
      {"tool.slip", tool(TrimTool::slip)},
      {"tool.slide", tool(TrimTool::slide)},
  };
}

// The predicates read the state each time they are called, so undo, paste and export follow edits
// and copies without the map being rebuilt.
EditorScreenState::CommandPredicates EditorScreenState::commandEnabled() {
  auto hasLength = [this] { return timelineLength() > 0; };
  return {
      {"edit.undo", [this] { return controller_ && controller_->canUndo(); }},
      {"edit.redo", [this] { return controller_ && controller_->canRedo(); }},
      {"edit.paste", [this] { return !clipboardItems_.empty(); }},
      {"edit.pasteAttributes", [this] { return copiedSettings_.has_value(); }},
      {"app.export", hasLength},
      {"app.render", hasLength},
  };
}

EditorScreenState::AngleKeyBindings EditorScreenState::angleKeyBindings() {
  AngleKeyBindings bindings;
  for (std::size_t i = 0; i < 9; ++i) {
    // The digit characters have consecutive codes, so i from 0 to 8 gives the keys 1 to 9, and key
    // 1 selects the angle at index 0.
    bindings.emplace_back(KeyActivator::forKey(static_cast<std::uint32_t>('1' + i)),
                          [this, i] { switchAngle(i); });
  }
  return bindings;
}

// Keys beyond the number of angles do nothing: with three angles, the keys 4 to 9 arrive as index
// 3 to 8 and fail the range test. The cut is made at the playhead of the moment the key is
// pressed.
void EditorScreenState::switchAngle(std::size_t index) {
  if (!controller_ || closed_) return;
  const auto& setup = controller_->composition().multicam;
  if (!setup) return;
  const std::vector<std::string> angles = multicamAngleIds(*setup);
  if (index < angles.size()) switchAngleAt(*controller_, playback_.playheadMs, angles[index]);
}

// While a preview override is active, the command only clears it and leaves the current tool
// alone. A second press then selects the select tool.
void EditorScreenState::selectToolOrCancelPreview() {
  if (controller_ && controller_->previewOverride()) {
    controller_->clearPreviewOverride();
    return;
  }
  setTool(TrimTool::select);
}

// ---- the shuttle

int EditorScreenState::currentShuttleRate() const {
  // A running shuttle timer takes precedence over the player's state, since the player is paused
  // during a shuttle. Ordinary playback counts as rate 1, so the next forward or reverse key
  // continues from there.
  if (playback_.shuttleTimer != 0) return static_cast<int>(playback_.shuttleRate);
  return previewPlayer_->isPlaying().state() ? 1 : 0;
}

// Rate 1 is left to the player itself. Any other rate pauses the player and moves the playhead by
// seeks from a timer. A timeline without length starts neither.
void EditorScreenState::startShuttle(int rate) {
  if (!controller_ || closed_ || controller_->effectiveLayout().layerEndMs() <= 0) return;
  if (rate == 1) {
    tandrel::stopPlayback(playback_, false);
    // togglePlay would pause a player that is already running, so it is called only when the
    // player is not playing.
    if (!previewPlayer_->isPlaying().state()) togglePlay();
    return;
  }
  if (previewPlayer_->isPlaying().state()) detach(previewPlayer_->pause());
  playback_.shuttleRate = rate;
  // The stopwatch starts afresh with each rate, so time that passed under the old rate is not
  // multiplied by the new one.
  playback_.shuttleStopwatch = {};
  playback_.shuttleStopwatch.start(playback_.clock->now());
  // Pressing the key again during a shuttle changes the rate but keeps the timer. A second call
  // here would start another chain of ticks beside the first.
  if (playback_.shuttleTimer == 0) scheduleShuttleTick();
  if (playback_.rebuild) playback_.rebuild();
}

// Each tick sets up the next one, and a shuttleTimer of 0 means the shuttle has stopped. The token
// is tested first because the callback may outlive this object, and the other tests read its
// members.
void EditorScreenState::scheduleShuttleTick() {
  playback_.shuttleTimer = playback_.clock->startTimer(kShuttleTick, [this, alive = token()] {
    if (alive.expired() || closed_ || playback_.shuttleTimer == 0) return;
    // The next tick is set first, so a tick that ends the shuttle cancels it.
    scheduleShuttleTick();
    shuttleTick();
  });
}

// A tick that arrives while a seek is under way returns before the lap is taken. The elapsed time
// therefore keeps adding up, and after one skipped tick the next lap covers about 132 ms, so slow
// seeks make the shuttle coarser but not slower.
void EditorScreenState::shuttleTick() {
  if (!controller_ || closed_ || shuttleSeekInFlight_) return;
  const int64_t elapsed = playback_.shuttleStopwatch.lap(playback_.clock->now());
  const int64_t length = controller_->effectiveLayout().layerEndMs();
  const int rate = static_cast<int>(playback_.shuttleRate);
  std::optional<std::pair<int64_t, int64_t>> range;
  if (playback_.loopMarkedRange) range = markedRange(*controller_);
  const int64_t at = shuttlePosition(playback_.playheadMs, rate, elapsed, length, range);
  // The flag is set before the seek starts. A seek that finishes at once clears it inside
  // runShuttleSeek, and setting it afterwards would block every later tick.
  shuttleSeekInFlight_ = true;
  skimMs_.reset();
  detach(runShuttleSeek(at));
  // Reaching the end being moved towards stops the shuttle. The seek to that position has already
  // been started, so the playhead is still sent to the edge.
  if ((at < 1 && rate < 0) || (at >= length && rate > 0)) stopPlayback();
}

// An exception is held until the in-flight flag is cleared; otherwise one failed seek would stop
// the shuttle from moving again. If the screen state went away during the wait, no member is
// touched and the error is dropped.
Task<void> EditorScreenState::runShuttleSeek(int64_t timeMs) {
  const auto alive = token();
  std::exception_ptr failed;
  try {
    auto seek = tandrel::seekPreview(playback_, timeMs, false);
    co_await seek;
  } catch (...) {
    failed = std::current_exception();
  }
  if (alive.expired()) co_return;
  shuttleSeekInFlight_ = false;
  if (failed) std::rethrow_exception(failed);
}

void EditorScreenState::stopPlayback(bool pausePlayer) {
  tandrel::stopPlayback(playback_, pausePlayer);
}

// While the frame step key is held, J and L move by single frames instead of changing speed, and
// the rate worked out by the caller goes unused.
void EditorScreenState::frameStepOrShuttle(int frames, int rate) {
  if (closed_ || !controller_) return;
  if (ui_.isFrameStepKeyHeld && ui_.isFrameStepKeyHeld()) {
    stopPlayback();
    // The pause is still on its way: the step must not play on.
    stepFramesTo(frames, false);
    return;
  }
  startShuttle(rate);
}

void EditorScreenState::shuttleForwardKey() {
  frameStepOrShuttle(1, nextForwardRate(currentShuttleRate()));
}

void EditorScreenState::shuttleReverseKey() {
  frameStepOrShuttle(-1, nextReverseRate(currentShuttleRate()));
}

// The shuttle is ended without pausing through stopPlayback, and the pause is sent here instead.
// No controller is required, so the key also works while no reel is open.
void EditorScreenState::stopKey() {
  if (closed_) return;
  stopPlayback(false);
  detach(previewPlayer_->pause());
}

// ---- steps and jumps

void EditorScreenState::stepFrames(int frames) { stepFramesTo(frames, std::nullopt); }

void EditorScreenState::stepFramesTo(int frames, std::optional<bool> autoplay) {
  if (!controller_ || closed_) return;
  // Multiplying before dividing keeps the rounding error below one millisecond per call: 1 frame
  // is 33 ms, 10 frames are 333 ms rather than 330, and 30 frames are exactly 1000 ms. Negative
  // counts give the same distances backwards.
  const int64_t target = playback_.playheadMs + frames * int64_t{1000} / kStepFramesPerSecond;
  seekPreview(std::clamp<int64_t>(target, 0, timelineLength()), autoplay);
}

// When there is no further edit point in the given direction, the playhead stays where it is.
void EditorScreenState::jumpToEditPoint(bool backwards) {
  if (!controller_ || closed_) return;
  if (const auto to = adjacentEditPoint(*controller_, playback_.playheadMs, backwards)) {
    seekPreview(*to);
  }
}

// The search takes the first hit from the near side, which relies on the markers being in
// ascending order. With markers at 1000, 5000 and 9000 and the playhead at 5000, backwards finds
// 1000 and forwards finds 9000.
void EditorScreenState::jumpToMarker(bool backwards) {
  if (!controller_ || closed_) return;
  const std::vector<int64_t> markers = controller_->composition().markers.toVector();
  const int64_t at = playback_.playheadMs;
  std::optional<int64_t> to;
  if (backwards) {
    // The margin of 1 ms skips a marker the playhead practically stands on: at 5000, a marker at
    // 4999 is passed over and one at 4998 is taken. Without it, a playhead that landed a
    // millisecond off could jump to the same marker again.
    const auto found = std::find_if(markers.rbegin(), markers.rend(),
                                    [at](int64_t marker) { return marker < at - 1; });
    if (found != markers.rend()) to = *found;
  } else {
    const auto found = std::find_if(markers.begin(), markers.end(),
                                    [at](int64_t marker) { return marker > at + 1; });
    if (found != markers.end()) to = *found;
  }
  if (to) seekPreview(*to);
}

// ---- snapping and saving

void EditorScreenState::toggleSnapping() {
  if (closed_) return;
  // The new value is worked out once and used for both the setting and the message, so the two
  // cannot disagree.
  const bool on = !container_.read(settingsProvider).editorSnapping;
  setEditorToggle("editor_snapping", on);
  if (ui_.showMessage) {
    ui_.showMessage(on ? currentTexts().snappingOn() : currentTexts().snappingOff(), false);
  }
}

void EditorScreenState::saveNow() {
  if (!controller_ || closed_) return;
  // A save still under way or one that failed counts as pending too.
  const bool pending = controller_->isSaveScheduled() || controller_->hasUnsavedChanges();
  // Whether anything was pending is captured before the save, because a successful save changes
  // that state by the time the callback picks its message. The token is tested ahead of the
  // members, as the callback may run after the screen state is gone.
  controller_->saveNow([this, alive = token(), pending](Result<void> saved) {
    // A failure is shown by the controller's save failure listener; it keeps
    // the state and tries again.
    if (!saved.ok() || alive.expired() || closed_ || !ui_.showMessage) return;
    ui_.showMessage(
        pending ? currentTexts().allChangesSaved() : currentTexts().allChangesAlreadySaved(),
        false);
  });
}

}  // namespace tandrel
