/*
 * Plays a list of source ranges back to back by steering one or two media players from their own
 * reports. Each position report of the current player is compared with stopAtMs_; reaching it
 * leads through reachStopAt to a tail, a pause or openEntry for the next index. openEntry carries
 * on in the playing file, swaps to the prepared spare player, or opens and seeks, in that order of
 * preference. Tails and entries without a file are timed by a repeating one-shot timer instead.
 * The coroutines share these fields across their waits, so playlist_ is compared by address to
 * notice a newer load.
 */
#include "preview/preview_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/logging.h"
#include "core/work_cpu.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/video_output.h"

namespace tandrel {
namespace {

// Entries closer than this continue on the playing media player.
constexpr int64_t kCarryOnMs = 120;
constexpr std::chrono::milliseconds kTickerPeriod{33};

const Logger& playerLog() { return logger("MediaPlayer"); }

template <class T>
void assign(ValueNotifier<T>& notifier, T value) {
  // An equal value never reaches set(). positionMs_ is set directly instead, without this
  // comparison.
  if (notifier.state() != value) notifier.set(std::move(value));
}

// The cast truncates: 33.9 ms counts as 33.
int64_t elapsedMs(TimerClock::TimePoint since, TimerClock::TimePoint now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The task is taken by value so that it lives in this coroutine's frame until it ends; nobody
// awaits the result, so an exception has to stop here.
Task<void> logFailure(Task<void> task) {
  try {
    co_await task;
  } catch (...) {
    playerLog().warning("preview playback step failed", std::current_exception());
  }
}

}  // namespace

// clock_ is declared before makePlayer_ and so is initialised first, which the default factory
// relies on. The slot added here makes currentPlayer() valid from the start.
PreviewPlayer::PreviewPlayer(PreviewPlayerOptions options)
    : preload_(options.preload),
      clock_(options.clock ? std::move(options.clock) : mainLoopTimerClock()),
      makePlayer_(options.makePlayer ? std::move(options.makePlayer) : mpvMediaPlayers(clock_)) {
  addPlayerSlot();
}

PreviewPlayer::~PreviewPlayer() {
  if (disposed_) return;
  // Media players end without waiting; anything still waiting on them
  // fails now, while the fields it may touch exist.
  auto disposal = dispose();
  if (!disposal.done()) playerLog().severe("a media player outlived its preview player");
}

void PreviewPlayer::spawn(Task<void> task) { detach(logFailure(std::move(task))); }

void PreviewPlayer::setPlaying(bool playing) { assign(isPlaying_, playing); }

// players_, videoOutputs_ and loadedSources_ are indexed by the same slot and must grow together.
// The captured raw pointer stays valid when players_ reallocates, because only the unique_ptr
// moves.
void PreviewPlayer::addPlayerSlot() {
  auto owned = makePlayer_();
  MediaPlayer* player = owned.get();
  videoOutputs_.push_back(&player->videoOutput());
  players_.push_back(std::move(owned));
  loadedSources_.emplace_back();
  // Evaluated at each report, so a swap changes at once which player is listened to.
  const auto isCurrent = [this, player] { return players_[currentSlot_].get() == player; };
  // The media players' reports and what they start count as the preview
  // player's work (benches tell it apart from an edit's own).
  subscriptions_.push_back(player->positions().listen([this, isCurrent](const int64_t& us) {
    const WorkScope work(WorkKind::previewPlayer);
    if (!isCurrent()) return;
    const int64_t ms = us / 1000;
    // Paused after a seek, the player reports the time of the frame it
    // shows, up to a frame past the time sought, and reports from before
    // the seek may still arrive: the position stays where it was sent.
    if (pausedSeek_ && !players_[currentSlot_]->state().playing) return;
    // Set before reachStopAt, because openEntry measures the gap to the next entry from this
    // position.
    positionMs_.set(ms);
    if (stopAtMs_ && ms >= *stopAtMs_) reachStopAt();
  }));
  subscriptions_.push_back(player->playing().listen([this, isCurrent](const bool& playing) {
    const WorkScope work(WorkKind::previewPlayer);
    if (!isCurrent()) return;
    if (playing) pausedSeek_ = false;
    // During a still the media player is paused while the ticker runs; its report of not playing
    // must not show the preview as paused.
    setPlaying(playing || ticker_.has_value());
  }));
  subscriptions_.push_back(player->durations().listen([this, isCurrent](const int64_t& us) {
    const WorkScope work(WorkKind::previewPlayer);
    if (isCurrent()) assign(durationMs_, us / 1000);
  }));
  // With the media kept open, the last position lies a frame before the
  // end: an entry that runs to the end of its file ends here.
  subscriptions_.push_back(player->endOfFile().listen([this, isCurrent](const bool&) {
    const WorkScope work(WorkKind::previewPlayer);
    if (isCurrent() && stopAtMs_) reachStopAt();
  }));
}

// Clearing stopAtMs_ first keeps a later position report or the end of the file from ending the
// same entry twice. An entry with a tail goes on as a still, a range without a playlist pauses,
// and otherwise the next index is opened, even one past the end, which openEntry handles.
void PreviewPlayer::reachStopAt() {
  stopAtMs_.reset();
  if (playlist_ && currentEntry_.state() && (*playlist_)[*currentEntry_.state()].tailMs > 0) {
    spawn(currentPlayer().pause());
    startStill();
  } else if (!playlist_ || !currentEntry_.state()) {
    spawn(currentPlayer().pause());
  } else {
    spawn(openEntry(*currentEntry_.state() + 1));
  }
}

Task<void> PreviewPlayer::loadPlaylist(std::vector<PlaybackEntry> entries, std::size_t startIndex,
                                       bool autoplay, int64_t tailOffsetMs, int64_t seekOffsetMs) {
  if (entries.empty()) co_return;
  // A tick left from the old list would open its next index in the new one.
  stopTicker();
  pendingPreload_.reset();
  // Taken before the move below empties entries.
  const std::size_t count = entries.size();
  playlist_ = std::make_shared<const std::vector<PlaybackEntry>>(std::move(entries));
  co_await openEntry(startIndex, seekOffsetMs, autoplay);
  if (tailOffsetMs > 0 && startIndex < count) {
    // The entry's range counts as played when starting inside its tail, so its end must no longer
    // trigger anything. With an offset of 400 in a tail of 1000 ms, the still runs for the
    // remaining 600 ms.
    stopAtMs_.reset();
    co_await currentPlayer().pause();
    stillBaseMs_ = tailOffsetMs;
    assign(stillPositionMs_, std::optional<int64_t>(tailOffsetMs));
    if (autoplay) {
      runStillTicker();
    } else {
      setPlaying(false);
    }
  }
}

Task<void> PreviewPlayer::openEntry(std::size_t index, int64_t seekOffsetMs, bool autoplay) {
  // Holding the list keeps it alive across the waits and gives the address to compare after them.
  const auto list = playlist_;
  if (!list || index >= list->size()) {
    playlist_.reset();
    pendingPreload_.reset();
    assign(currentEntry_, std::optional<std::size_t>());
    stopAtMs_.reset();
    co_await currentPlayer().pause();
    co_return;
  }
  const auto started = clock_->now();
  const PlaybackEntry entry = (*list)[index];
  // An entry without a file has only its tail to show; with no tail either, playback moves
  // straight on. Without autoplay neither happens.
  if (entry.path.empty()) {
    assign(currentEntry_, std::optional<std::size_t>(index));
    pendingPreload_.reset();
    stopAtMs_.reset();
    co_await currentPlayer().pause();
    if (autoplay) {
      if (entry.tailMs > 0) {
        startStill();
      } else {
        spawn(openEntry(index + 1));
      }
    }
    co_return;
  }
  // Seeking would interrupt a file that is already playing at the right place. If a range ends at
  // 5000 and the report came at 5010, a next entry of the same file from 5000 is 10 ms off and
  // plays on; one from 5200 is 190 ms off and does not.
  const bool carryOn =
      seekOffsetMs == 0 && autoplay && loadedSources_[currentSlot_] == entry.path &&
      currentPlayer().state().playing && std::abs(entry.inMs - positionMs_.state()) <= kCarryOnMs;
  bool swapped = false;
  // The spare player is prepared at the entry's inMs, so it serves only a start without an offset.
  if (!carryOn && seekOffsetMs == 0 && autoplay) swapped = co_await swapToPreloaded(index);
  // Another load or a stop during the wait has replaced the list, and this call must not touch the
  // newer state.
  if (playlist_ != list) co_return;
  if (!swapped) assign(currentEntry_, std::optional<std::size_t>(index));
  if (!carryOn && !swapped) {
    pendingPreload_.reset();
    co_await openSource(entry.path, seekOffsetMs + entry.inMs);
  }
  // Needed after a swap too, since preparing the spare player does not set its rate.
  if (currentPlayer().state().rate != entry.rate) co_await currentPlayer().setRate(entry.rate);
  // Set after the seek: coming from 9000 to a range of 2000-3000, a report of the old position
  // would already be past the new end.
  stopAtMs_ = entry.outMs;
  if (autoplay && !carryOn) co_await currentPlayer().play();
  if (autoplay) {
    const char* mode = carryOn ? "carry on" : swapped ? "swap" : "open+seek";
    playerLog().fine(fmt::format("range {}: {} {} ms ({} {}-{})", index, mode,
                                 elapsedMs(started, clock_->now()), fileNameOf(entry.path),
                                 entry.inMs, entry.outMs));
    preloadNext(index);
  }
}

void PreviewPlayer::preloadNext(std::size_t index) {
  pendingPreload_.reset();
  if (!preload_ || !playlist_ || index + 1 >= playlist_->size()) return;
  const PlaybackEntry& current = (*playlist_)[index];
  const PlaybackEntry& next = (*playlist_)[index + 1];
  if (next.path.empty()) return;
  // openEntry will carry on across this cut, so a second player would be prepared for nothing.
  if (next.path == current.path && std::abs(next.inMs - current.outMs) <= kCarryOnMs) return;
  // The second media player is made only when a cut first needs it. There are never more than two,
  // which the 1 - currentSlot_ below depends on.
  if (players_.size() == 1) addPlayerSlot();
  const std::size_t spare = 1 - currentSlot_;
  const double volume = currentPlayer().state().volume;
  auto task = prepareSlot(spare, next, volume);
  pendingPreload_ = PendingPreload{index + 1, players_[spare].get(), std::move(task)};
}

// Returns false instead of throwing, and openEntry then opens the file in the current player. The
// entry is a copy, so the playlist may be replaced while this waits.
Task<bool> PreviewPlayer::prepareSlot(std::size_t slot, PlaybackEntry next, double volume) {
  MediaPlayer& player = *players_[slot];
  try {
    if (loadedSources_[slot] != next.path) {
      // While the open is under way the slot holds neither the old file nor the new one for
      // certain.
      loadedSources_[slot].reset();
      co_await openPausedAndWait(player, next.path);
      loadedSources_[slot] = next.path;
    }
    if (player.state().playing) co_await player.pause();
    co_await player.setVolume(volume);
    co_await player.seek(next.inMs * 1000);
    co_return true;
  } catch (...) {
    // Reported as a failed preload when the cut comes.
  }
  loadedSources_[slot].reset();
  co_return false;
}

Task<bool> PreviewPlayer::swapToPreloaded(std::size_t index) {
  // Taken out before the wait so that no other call can await the same task. A preload for a
  // different index is dropped here.
  auto pending = std::exchange(pendingPreload_, std::nullopt);
  if (!pending || pending->index != index) co_return false;
  const auto list = playlist_;
  const auto started = clock_->now();
  const bool ready = co_await std::move(pending->task);
  playerLog().fine(fmt::format("range {}: preload {} after {} ms more", index,
                               ready ? "ready" : "failed", elapsedMs(started, clock_->now())));
  // A player that is not found gives players_.size(), which the check below rejects.
  const auto slot = std::size_t(
      std::find_if(players_.begin(), players_.end(),
                   [&](const auto& player) { return player.get() == pending->player; }) -
      players_.begin());
  // A load that came in meanwhile owns the screen: the prepared player is
  // for a playlist that is gone.
  if (!ready || !playlist_ || playlist_ != list || slot == currentSlot_ ||
      slot >= players_.size()) {
    co_return false;
  }
  MediaPlayer& previous = currentPlayer();
  // Switched before the old player is paused, so that its report of the pause is ignored and
  // isPlaying_ stays as it is.
  currentSlot_ = slot;
  assign(currentEntry_, std::optional<std::size_t>(index));
  positionMs_.set((*playlist_)[index].inMs);
  // Raised last, when slot, entry and position already agree for whoever listens.
  playerSwitches_.set(playerSwitches_.state() + 1);
  co_await previous.pause();
  co_return true;
}

int64_t PreviewPlayer::stillElapsedMs() const {
  if (!stillClock_.startedAt) return stillClock_.elapsedMs;
  return stillClock_.elapsedMs + elapsedMs(*stillClock_.startedAt, clock_->now());
}

void PreviewPlayer::startStill() {
  stillBaseMs_ = 0;
  assign(stillPositionMs_, std::optional<int64_t>(0));
  setPlaying(true);
  runStillTicker();
}

// Counts on from stillBaseMs_ with a fresh stopwatch, so it serves both a new still and a resumed
// one.
void PreviewPlayer::runStillTicker() {
  if (!currentEntry_.state() || !playlist_) return;
  const std::size_t index = *currentEntry_.state();
  if (index >= playlist_->size()) return;
  const int64_t tailMs = (*playlist_)[index].tailMs;
  stillClock_ = Stopwatch{clock_->now(), 0};
  setPlaying(true);
  // Two pending ticks would each open the next entry.
  if (ticker_) clock_->cancelTimer(*std::exchange(ticker_, std::nullopt));
  scheduleTick(index, tailMs);
}

// Each tick arms the next one. The time comes from the clock and not from counting ticks, so late
// ticks add no drift: with a base of 400 and 330 ms elapsed, 730 is published.
void PreviewPlayer::scheduleTick(std::size_t index, int64_t tailMs) {
  ticker_ = clock_->startTimer(kTickerPeriod, [this, index, tailMs] {
    // This timer has fired, so its id must not be cancelled later.
    ticker_.reset();
    const int64_t t = stillBaseMs_ + stillElapsedMs();
    if (t < tailMs) {
      assign(stillPositionMs_, std::optional<int64_t>(t));
      scheduleTick(index, tailMs);
      return;
    }
    stopTicker();
    spawn(openEntry(index + 1));
  });
}

void PreviewPlayer::pauseStill() {
  if (ticker_) clock_->cancelTimer(*std::exchange(ticker_, std::nullopt));
  // Only a running still adds its time: pausing a paused still twice must
  // not move it on.
  if (stillClock_.startedAt) {
    // Paused 500 ms after a start from 0, the base becomes 500 and the stopwatch 0; the next run
    // counts on from 500.
    stillBaseMs_ += stillElapsedMs();
    stillClock_ = Stopwatch{std::nullopt, 0};
  }
  setPlaying(false);
}

void PreviewPlayer::stopTicker() {
  if (ticker_) clock_->cancelTimer(*std::exchange(ticker_, std::nullopt));
  stillClock_ = Stopwatch{std::nullopt, stillElapsedMs()};
  // An empty still position is what makes play() and pause() address the media player alone.
  assign(stillPositionMs_, std::optional<int64_t>());
}

Task<void> PreviewPlayer::play() {
  if (!pendingPreload_ && currentEntry_.state()) preloadNext(*currentEntry_.state());
  if (!stillPositionMs_.state()) {
    co_await currentPlayer().play();
  } else {
    runStillTicker();
  }
}

Task<void> PreviewPlayer::pause() {
  if (stillPositionMs_.state()) pauseStill();
  co_await currentPlayer().pause();
}

// The file stays recorded in loadedSources_, so opening the same path again only seeks.
Task<void> PreviewPlayer::stop() {
  stopTicker();
  stopAtMs_.reset();
  playlist_.reset();
  pendingPreload_.reset();
  assign(currentEntry_, std::optional<std::size_t>());
  // Undoes a shuttle speed or an entry's rate.
  spawn(currentPlayer().setRate(1.0));
  co_await currentPlayer().pause();
}

// The target is published and pausedSeek_ set before the wait, so reports arriving during a paused
// seek cannot move the position back. Negative targets become 0.
Task<void> PreviewPlayer::seekTo(int64_t positionMs) {
  const int64_t target = std::max<int64_t>(positionMs, 0);
  positionMs_.set(target);
  pausedSeek_ = !currentPlayer().state().playing;
  co_await currentPlayer().seek(target * 1000);
}

Task<void> PreviewPlayer::seekBy(int64_t distanceMs) {
  // seekTo publishes its target at once, so quick repeats add up: from 5000, two steps of -1000
  // reach 3000.
  co_await seekTo(positionMs_.state() + distanceMs);
}

Task<void> PreviewPlayer::openSource(std::string path, int64_t positionMs) {
  const std::size_t slot = currentSlot_;
  if (loadedSources_[slot] != path) {
    // Recorded before the open finishes, so a second request for the same path meanwhile only
    // seeks. On failure the record is cleared only if it still names this path, as a newer open
    // may have replaced it.
    loadedSources_[slot] = path;
    std::exception_ptr failure;
    try {
      co_await openPausedAndWait(currentPlayer(), path);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // Not loaded after all: the next open tries again.
      if (loadedSources_[slot] == path) loadedSources_[slot].reset();
      std::rethrow_exception(failure);
    }
  }
  co_await seekTo(positionMs);
}

Task<void> PreviewPlayer::playRange(int64_t fromMs, int64_t toMs) {
  // Without a playlist, reachStopAt pauses at the end of the range instead of opening an entry.
  playlist_.reset();
  pendingPreload_.reset();
  assign(currentEntry_, std::optional<std::size_t>());
  co_await seekTo(fromMs);
  stopAtMs_ = toMs;
  co_await currentPlayer().play();
}

int64_t PreviewPlayer::frameMs(int frames) const {
  // A source without a frame rate steps as at 30 frames per second.
  const double rate = frameRate_ > 0 ? frameRate_ : 30.0;
  // At 25 frames per second one frame is 40 ms, at 30 it is 33; a negative count gives a negative
  // distance.
  return std::llround(frames * 1000.0 / rate);
}

Task<void> PreviewPlayer::stepFrames(int frames) {
  // Paused first, so that seekTo marks a paused seek and the position stays on the computed frame
  // time.
  co_await currentPlayer().pause();
  co_await seekTo(positionMs_.state() + frameMs(frames));
}

Task<void> PreviewPlayer::playCurrentPlayer() { co_await currentPlayer().play(); }

Task<void> PreviewPlayer::togglePlayStop() {
  if (!isPlaying_.state()) {
    co_await playCurrentPlayer();
  } else {
    co_await stop();
  }
}

Task<void> PreviewPlayer::shuttleForward() {
  // Repeated calls while playing give 1, 2, 4, 8 and then stay at 8; a call while not playing
  // starts again at 1.
  const int speed =
      !isPlaying_.state() || shuttleSpeed_ <= 0 ? 1 : std::clamp(shuttleSpeed_ * 2, 1, 8);
  shuttleSpeed_ = speed;
  co_await currentPlayer().setRate(speed);
  co_await currentPlayer().play();
}

Task<void> PreviewPlayer::shuttleBack() {
  // There is no reverse playback: each call stops and steps back one second. The zero makes the
  // next forward shuttle start at 1.
  shuttleSpeed_ = 0;
  if (isPlaying_.state()) co_await stop();
  co_await seekBy(-1000);
}

Task<void> PreviewPlayer::shuttleStop() {
  shuttleSpeed_ = 0;
  co_await stop();
}

Task<void> PreviewPlayer::goToEnd() {
  co_await stop();
  // One frame before the end, so 10000 ms at 30 frames per second gives 9967. With a duration
  // still at 0 the target is negative and seekTo makes it 0.
  co_await seekTo(durationMs_.state() - frameMs(1));
}

Task<void> PreviewPlayer::dispose() {
  if (disposed_) co_return;
  // Set before the first wait, so a second call returns at once.
  disposed_ = true;
  // Ended before the players are, so nothing they report while closing reaches these fields.
  subscriptions_.clear();
  if (ticker_) clock_->cancelTimer(*std::exchange(ticker_, std::nullopt));
  stillClock_ = Stopwatch{};
  pendingPreload_.reset();
  for (auto& player : players_) co_await player->dispose();
}

std::optional<std::size_t> PreviewPlayer::pendingPreloadIndex() const {
  if (!pendingPreload_) return std::nullopt;
  return pendingPreload_->index;
}

std::vector<std::string> PreviewPlayer::errors() const {
  std::vector<std::string> all;
  for (const auto& player : players_) {
    const auto errors = player->errors();
    all.insert(all.end(), errors.begin(), errors.end());
  }
  return all;
}

}  // namespace tandrel
