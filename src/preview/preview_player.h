#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/notifier.h"
#include "core/subscription.h"
#include "core/timer_clock.h"
#include "preview/playback_entry.h"
#include "preview/task.h"

namespace tandrel {

class MediaPlayer;
class VideoOutput;

using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

struct PreviewPlayerOptions {
  // Prepare the next entry on the spare media player while one plays.
  bool preload = false;
  // Monotonic time and timers; the main loop's when absent.
  std::shared_ptr<TimerClock> clock;
  // Makes the media players; libmpv ones on the clock when absent.
  MediaPlayerFactory makePlayer;
};

// The playback engine of a preview: plays a playlist of source ranges back
// to back as one video on a pair of media players (the spare one prepares
// the next cut when preloading), holds still frames for tails and still
// entries on a 33 ms ticker, and publishes position, duration, playing
// state and the entry on screen. Times are ms. Operations are asynchronous
// and interleave at their waits; a load that supersedes another makes the
// older one give up. Main thread only.
class PreviewPlayer {
 public:
  explicit PreviewPlayer(PreviewPlayerOptions options = {});
  // Disposes the player when dispose() was not awaited.
  ~PreviewPlayer();
  PreviewPlayer(const PreviewPlayer&) = delete;
  PreviewPlayer& operator=(const PreviewPlayer&) = delete;

  // Replaces the playlist and starts at startIndex, seekOffsetMs after its
  // inMs, or tailOffsetMs into its tail. An empty list changes nothing.
  Task<void> loadPlaylist(std::vector<PlaybackEntry> entries, std::size_t startIndex = 0,
                          bool autoplay = true, int64_t tailOffsetMs = 0, int64_t seekOffsetMs = 0);
  // Moves to an entry of the playlist; past its end playback ends paused.
  Task<void> openEntry(std::size_t index, int64_t seekOffsetMs = 0, bool autoplay = true);
  Task<void> play();
  Task<void> pause();
  Task<void> stop();

  // Opens the file in the current media player unless it is loaded there,
  // then seeks. A file the player cannot open fails, and is not taken as
  // loaded.
  Task<void> openSource(std::string path, int64_t positionMs = 0);
  Task<void> seekTo(int64_t positionMs);
  Task<void> seekBy(int64_t distanceMs);
  // Plays one range of the loaded file and pauses at its end.
  Task<void> playRange(int64_t fromMs, int64_t toMs);
  // Pauses and moves by a signed number of frames at frameRate().
  Task<void> stepFrames(int frames);
  Task<void> playCurrentPlayer();
  Task<void> togglePlayStop();
  Task<void> shuttleForward();
  Task<void> shuttleBack();
  Task<void> shuttleStop();
  Task<void> goToEnd();

  // Ends every subscription, the ticker and the media players.
  Task<void> dispose();

  ValueNotifier<int64_t>& positionMs() { return positionMs_; }
  ValueNotifier<bool>& isPlaying() { return isPlaying_; }
  ValueNotifier<int64_t>& durationMs() { return durationMs_; }
  ValueNotifier<std::optional<std::size_t>>& currentEntry() { return currentEntry_; }
  // Elapsed ms inside the tail while a still is shown.
  ValueNotifier<std::optional<int64_t>>& stillPositionMs() { return stillPositionMs_; }
  // Raised each time the other media player becomes current.
  ValueNotifier<int>& playerSwitches() { return playerSwitches_; }

  std::size_t slotCount() const { return players_.size(); }
  std::size_t currentSlot() const { return currentSlot_; }
  VideoOutput& videoOutput(std::size_t slot) { return *videoOutputs_.at(slot); }
  VideoOutput& currentVideoOutput() { return *videoOutputs_.at(currentSlot_); }
  MediaPlayer& player(std::size_t slot) { return *players_.at(slot); }
  MediaPlayer& currentPlayer() { return *players_.at(currentSlot_); }

  double frameRate() const { return frameRate_; }
  // Screens that open one source set its frame rate (30 when it has none).
  void setFrameRate(double frameRate) { frameRate_ = frameRate; }
  int shuttleSpeed() const { return shuttleSpeed_; }

  const std::vector<PlaybackEntry>* playlist() const { return playlist_.get(); }
  std::optional<int64_t> stopAtMs() const { return stopAtMs_; }
  std::optional<std::size_t> pendingPreloadIndex() const;
  const std::vector<std::optional<std::string>>& loadedSources() const { return loadedSources_; }
  // Error lines of every media player.
  std::vector<std::string> errors() const;

 private:
  struct PendingPreload {
    std::size_t index;
    MediaPlayer* player;
    Task<bool> task;
  };
  // Measures still time; stopped until started.
  struct Stopwatch {
    std::optional<TimerClock::TimePoint> startedAt;
    int64_t elapsedMs = 0;
  };

  void addPlayerSlot();
  Task<bool> prepareSlot(std::size_t slot, PlaybackEntry next, double volume);
  Task<bool> swapToPreloaded(std::size_t index);
  void preloadNext(std::size_t index);
  void startStill();
  void runStillTicker();
  void scheduleTick(std::size_t index, int64_t tailMs);
  void pauseStill();
  void stopTicker();
  void reachStopAt();
  void setPlaying(bool playing);
  int64_t stillElapsedMs() const;
  int64_t frameMs(int frames) const;
  // Runs a task that nobody awaits; its failure is logged.
  static void spawn(Task<void> task);

  bool preload_;
  std::vector<std::unique_ptr<MediaPlayer>> players_;
  std::vector<VideoOutput*> videoOutputs_;
  std::vector<std::optional<std::string>> loadedSources_;
  std::vector<Subscription> subscriptions_;
  std::size_t currentSlot_ = 0;
  ValueNotifier<int> playerSwitches_{0};
  std::optional<PendingPreload> pendingPreload_;
  ValueNotifier<int64_t> positionMs_{0};
  ValueNotifier<bool> isPlaying_{false};
  ValueNotifier<int64_t> durationMs_{0};
  ValueNotifier<std::optional<std::size_t>> currentEntry_;
  ValueNotifier<std::optional<int64_t>> stillPositionMs_;
  std::optional<TimerClock::TimerId> ticker_;
  int64_t stillBaseMs_ = 0;
  Stopwatch stillClock_;
  std::optional<int64_t> stopAtMs_;
  // Set by a seek made while paused, until playback starts.
  bool pausedSeek_ = false;
  // Replaced, never changed: openEntry tells a newer load by its address.
  std::shared_ptr<const std::vector<PlaybackEntry>> playlist_;
  double frameRate_ = 30.0;
  int shuttleSpeed_ = 0;

  std::shared_ptr<TimerClock> clock_;
  MediaPlayerFactory makePlayer_;
  bool disposed_ = false;
};

}  // namespace tandrel
