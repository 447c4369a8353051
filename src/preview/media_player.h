#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "preview/event_stream.h"
#include "preview/task.h"

namespace tandrel {

class TimerClock;
class VideoOutput;

// What a media player last reported or was told. Times in microseconds.
struct MediaPlayerState {
  bool playing = false;
  double volume = 100;
  double rate = 1;
  int64_t positionUs = 0;
  int64_t durationUs = 0;
};

// A player of one media file at a time with one video output. Every
// operation is asynchronous and done when the player has carried it out;
// failures arrive at whoever awaits it. Positions and durations are in
// microseconds. After dispose() every operation fails. Main thread only.
class MediaPlayer {
 public:
  explicit MediaPlayer(std::shared_ptr<TimerClock> clock);
  virtual ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Opens a local media file (an absolute path of an existing regular file;
  // anything else fails with ValidationFailure), playing or paused on its
  // first frame. Done once the player took it; the duration comes later, and
  // a file the player cannot read fails the waits on its streams.
  virtual Task<void> open(std::string path, bool play) = 0;
  virtual Task<void> play() = 0;
  // Always followed by a playing event of false, also when already paused.
  virtual Task<void> pause() = 0;
  // An exact seek.
  virtual Task<void> seek(int64_t positionUs) = 0;
  virtual Task<void> setRate(double rate) = 0;
  // 0 to 100.
  virtual Task<void> setVolume(double volume) = 0;
  // A raw property of the underlying library, in its text form ("af").
  virtual Task<void> setProperty(std::string name, std::string value) = 0;
  virtual Task<std::string> getProperty(std::string name) = 0;
  // A raw command of the underlying library ("af", "set", "..."); fails with
  // the library's refusal. Players not backed by libmpv refuse every command.
  virtual Task<void> command(std::vector<std::string> args);
  // Whether raw properties and commands reach libmpv.
  virtual bool backedByLibmpv() const { return false; }
  virtual Task<void> dispose() = 0;

  virtual VideoOutput& videoOutput() = 0;
  // Error lines the player logged, in order.
  virtual std::vector<std::string> errors() const { return {}; }

  const MediaPlayerState& state() const { return state_; }
  EventStream<int64_t>& positions() { return positions_; }
  EventStream<int64_t>& durations() { return durations_; }
  EventStream<bool>& playing() { return playing_; }
  // true each time playback stopped at the end of the media (kept open on
  // its last frame, paused).
  EventStream<bool>& endOfFile() { return endOfFile_; }
  // Why the media opened last could not be played; null while it can.
  const std::exception_ptr& openFailure() const { return openFailure_; }

  // The audio filter text last applied to this player by
  // setPlayerAudioFilter; empty when none.
  std::string& appliedAudioFilter() { return appliedAudioFilter_; }

 protected:
  void reportPosition(int64_t positionUs);
  void reportDuration(int64_t durationUs);
  void reportPlaying(bool playing);
  void reportEndOfFile();
  // The media being opened is new: forget the last one's failure.
  void beginOpen();
  // The current media cannot be played: pending waits on the streams fail.
  void reportOpenFailure(std::exception_ptr error);
  // Pending waits fail with error (dispose).
  void failWaits(const std::exception_ptr& error);

  MediaPlayerState state_;

 private:
  EventStream<int64_t> positions_;
  EventStream<int64_t> durations_;
  EventStream<bool> playing_;
  EventStream<bool> endOfFile_;
  std::exception_ptr openFailure_;
  std::string appliedAudioFilter_;
};

// Opens the file paused and waits for its first positive duration, at most
// 5 seconds (a file without one by then counts as opened). Fails at once
// when the player reports that it cannot play the file.
Task<void> openPausedAndWait(MediaPlayer& player, std::string path);

// The error every operation of a disposed media player fails with.
std::exception_ptr mediaPlayerDisposed();

}  // namespace tandrel
