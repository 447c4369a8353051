/*
 * Simulates a media player on a manual clock: calls are answered, and positions move, only when a
 * test advances the time. The calls that need an answer pass through one helper, which notes the
 * call and its kind of work in the shared FakeMedia, waits on a timer and then applies the effect.
 * Playback is a chain of timers that each report one position and start the next. Disposing stops
 * that chain and fails the calls still waiting.
 */
#include "fake_media_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "preview/mpv_core.h"

namespace tandrel::testing {
namespace {

constexpr int64_t kTickMs = 10;
constexpr int64_t kFrameMs = 33;

}  // namespace

// The number counts the players made from the same media and marks their lines in the journal. The
// base class is built before the members, so it copies the clock before the move below it.
FakeMediaPlayer::FakeMediaPlayer(std::shared_ptr<ManualClock> clock, FakeMedia& media)
    : MediaPlayer(clock), clock_(std::move(clock)), media_(media), index_(media.playersMade++) {}

FakeMediaPlayer::~FakeMediaPlayer() { detach(dispose()); }

Task<void> FakeMediaPlayer::after(int64_t delayMs, std::string call, std::function<void()> effect) {
  if (disposed_) std::rethrow_exception(mediaPlayerDisposed());
  // Noted when the call is made, before any delay, so the journal shows the order of calls and not
  // that of the answers.
  media_.journal.push_back(fmt::format("{}: {}", index_, call));
  media_.callKinds.push_back(currentWorkKind());
  const uint64_t operation = nextOperation_++;
  Completion<bool> done;
  const auto timer = clock_->startTimer(std::chrono::milliseconds(delayMs), [this, operation] {
    // An entry that is gone was already taken over by dispose, and its completion must not be
    // answered twice.
    auto node = pending_.extract(operation);
    if (node.empty()) return;
    node.mapped().second.complete(true);
  });
  pending_.emplace(operation, std::make_pair(timer, done));
  co_await done;
  effect();
}

Task<void> FakeMediaPlayer::open(std::string path, bool play) {
  const std::string name = path.substr(path.rfind('/') + 1);
  const auto delay = media_.openDelayMs.contains(path) ? media_.openDelayMs.at(path) : 0;
  beginOpen();
  // Stops the old file at once, not after the delay, so no position of it is reported while the
  // new one opens.
  stopPlaying();
  co_await after(delay, fmt::format("open {} {}", name, play ? "playing" : "paused"), [] {});
  path_ = path;
  const auto known = media_.durationsMs.find(path);
  if (known == media_.durationsMs.end() || media_.failingPlayers.contains(index_)) {
    // The failure goes out through the report; the open call itself ends normally.
    reportOpenFailure(std::make_exception_ptr(std::runtime_error("cannot open " + name)));
    co_return;
  }
  // The duration arrives after the open is answered, as with libmpv.
  if (!media_.withoutDuration.contains(path)) {
    clock_->startTimer(std::chrono::milliseconds(0), [this, duration = known->second] {
      if (!disposed_) reportDuration(duration * 1000);
    });
  }
  reportPosition(0);
  if (play) startPlaying();
}

Task<void> FakeMediaPlayer::play() {
  co_await after(0, "play", [this] { startPlaying(); });
}

Task<void> FakeMediaPlayer::pause() {
  co_await after(0, "pause", [this] {
    stopPlaying();
    reportPlaying(false);
  });
}

Task<void> FakeMediaPlayer::seek(int64_t positionUs) {
  co_await after(0, fmt::format("seek {}", positionUs),
                 [this, positionUs] { reportPosition(positionUs); });
}

Task<void> FakeMediaPlayer::setRate(double rate) {
  co_await after(0, fmt::format("rate {}", rate), [this, rate] { state_.rate = rate; });
}

Task<void> FakeMediaPlayer::setVolume(double volume) {
  co_await after(0, fmt::format("volume {}", volume), [this, volume] { state_.volume = volume; });
}

Task<void> FakeMediaPlayer::setProperty(std::string name, std::string value) {
  // Named, not temporaries of the awaited call: GCC 12 destroys a
  // std::function temporary of a co_await expression twice.
  std::string call = "set " + name + "=" + value;
  std::function<void()> effect = [this, name, value] { properties_[name] = value; };
  co_await after(0, std::move(call), std::move(effect));
}

Task<std::string> FakeMediaPlayer::getProperty(std::string name) {
  co_await after(0, "get " + name, [] {});
  // A property that was never set reads as an empty string.
  co_return properties_[name];
}

Task<void> FakeMediaPlayer::command(std::vector<std::string> args) {
  if (!media_.libmpv) co_await MediaPlayer::command(args);
  std::string call = "command";
  for (const auto& arg : args) call += " " + arg;
  co_await after(0, call, [] {});
  if (args.size() == 3 && args[0] == "af" && args[1] == "set") {
    // Refused after it was noted, so the journal has the call while the "af" property keeps its
    // former value.
    if (media_.refusedFilters.contains(args[2])) throw MpvError("af set refused", -8);
    properties_["af"] = args[2];
  }
}

Task<void> FakeMediaPlayer::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  stopPlaying();
  failWaits(mediaPlayerDisposed());
  // Moved out first, because failing a call may resume code that comes back to this player while
  // the loop is running.
  auto pending = std::exchange(pending_, {});
  for (auto& [operation, entry] : pending) {
    clock_->cancelTimer(entry.first);
    entry.second.fail(mediaPlayerDisposed());
  }
}

void FakeMediaPlayer::startPlaying() {
  // A second play must not start a second chain of ticks, which would double the speed.
  if (ticker_) return;
  reportPlaying(true);
  ticker_ = clock_->startTimer(std::chrono::milliseconds(kTickMs), [this] { tick(); });
}

void FakeMediaPlayer::stopPlaying() {
  if (!ticker_) return;
  clock_->cancelTimer(*std::exchange(ticker_, std::nullopt));
  // Changes the state without reporting it; pause sends the report itself.
  state_.playing = false;
}

void FakeMediaPlayer::tick() {
  // The timer has fired, so its id is dropped before anything below can try to cancel it.
  ticker_.reset();
  // The end is one frame before the duration: a 10 s file stops at 9967 ms.
  const int64_t lastUs = (state_.durationUs / 1000 - kFrameMs) * 1000;
  // At rate 2 each tick of 10 ms moves the position by 20000 microseconds.
  const int64_t next = state_.positionUs + int64_t(double(kTickMs) * 1000 * state_.rate);
  // Without a known duration the last position would be negative and the first tick would end
  // playback, so such a file plays on without an end.
  if (state_.durationUs > 0 && next >= lastUs) {
    reportPosition(lastUs);
    reportPlaying(false);
    reportEndOfFile();
    return;
  }
  // Started before the report, so that a pause or stop made in answer to the position finds a
  // timer to cancel.
  ticker_ = clock_->startTimer(std::chrono::milliseconds(kTickMs), [this] { tick(); });
  reportPosition(next);
}

// The media is held by reference and has to outlive the factory and its players, whereas the clock
// is shared.
MediaPlayerFactory fakeMediaPlayers(std::shared_ptr<ManualClock> clock, FakeMedia& media) {
  return [clock, &media] { return std::make_unique<FakeMediaPlayer>(clock, media); };
}

}  // namespace tandrel::testing
