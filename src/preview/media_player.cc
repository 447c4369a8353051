/*
 * Keeps the state and event streams that concrete players report into. Each report updates the
 * state before emitting, so a listener that reads it sees the new value.
 */
#include "preview/media_player.h"

#include <stdexcept>

namespace tandrel {

MediaPlayer::MediaPlayer(std::shared_ptr<TimerClock> clock)
    : positions_(clock), durations_(clock), playing_(clock), endOfFile_(std::move(clock)) {}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::reportPosition(int64_t positionUs) {
  state_.positionUs = positionUs;
  positions_.emit(positionUs);
}

void MediaPlayer::reportDuration(int64_t durationUs) {
  state_.durationUs = durationUs;
  durations_.emit(durationUs);
}

void MediaPlayer::reportPlaying(bool playing) {
  state_.playing = playing;
  playing_.emit(playing);
}

Task<void> MediaPlayer::command(std::vector<std::string> args) {
  throw std::logic_error("no raw commands on this media player: " + args.front());
  // Never reached, but it makes this a coroutine, so the throw arrives at the awaiter. The args
  // must not be empty, as front() is read.
  co_return;
}

void MediaPlayer::reportEndOfFile() { endOfFile_.emit(true); }

void MediaPlayer::beginOpen() {
  openFailure_ = nullptr;
  state_.positionUs = 0;
  state_.durationUs = 0;
}

void MediaPlayer::reportOpenFailure(std::exception_ptr error) {
  // Stored as well as sent, for callers that start waiting later.
  openFailure_ = error;
  failWaits(error);
}

void MediaPlayer::failWaits(const std::exception_ptr& error) {
  positions_.failWaiters(error);
  durations_.failWaiters(error);
  playing_.failWaiters(error);
  endOfFile_.failWaiters(error);
}

Task<void> openPausedAndWait(MediaPlayer& player, std::string path) {
  co_await player.open(std::move(path), false);
  // Failing the waits reaches only those already pending, so a failure reported during open has to
  // be checked here, or the wait below would run its full 5 seconds.
  if (player.openFailure()) std::rethrow_exception(player.openFailure());
  co_await player.durations().firstWhere([](const int64_t& us) { return us > 0; },
                                         std::chrono::seconds(5));
}

std::exception_ptr mediaPlayerDisposed() {
  static const auto error = std::make_exception_ptr(std::runtime_error("media player disposed"));
  return error;
}

}  // namespace tandrel
