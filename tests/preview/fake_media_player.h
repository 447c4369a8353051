#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/work_cpu.h"
#include "preview/media_player.h"
#include "preview/preview_player.h"
#include "preview/video_output.h"
#include "support/manual_clock.h"

namespace tandrel::testing {

// The files fake media players know and what they do with them, and the
// journal of every call ("1: seek 1121000" is a seek of player 1).
struct FakeMedia {
  // Duration of each playable file; a file that is absent fails to open.
  std::map<std::string, int64_t> durationsMs;
  // Files that open without ever reporting a duration.
  std::set<std::string> withoutDuration;
  // Extra ms an open of the file takes.
  std::map<std::string, int64_t> openDelayMs;
  // Players (by index) whose opens fail.
  std::set<int> failingPlayers;
  // Players stand in for libmpv ones: raw commands are journalled and
  // answered, an "af set" of a text in refusedFilters fails.
  bool libmpv = false;
  std::set<std::string> refusedFilters;
  std::vector<std::string> journal;
  // The kind of work each call of the journal was made in (work_cpu.h).
  std::vector<WorkKind> callKinds;
  int playersMade = 0;
};

// A media player on the manual clock: each operation is done on the next
// advance of the clock, a playing player moves on by 10 ms per 10 ms (times
// its rate) and stops a frame (33 ms) before the end of the file, as a
// player that keeps the media open. No picture.
class FakeMediaPlayer final : public MediaPlayer {
 public:
  FakeMediaPlayer(std::shared_ptr<ManualClock> clock, FakeMedia& media);
  ~FakeMediaPlayer() override;

  Task<void> open(std::string path, bool play) override;
  Task<void> play() override;
  Task<void> pause() override;
  Task<void> seek(int64_t positionUs) override;
  Task<void> setRate(double rate) override;
  Task<void> setVolume(double volume) override;
  Task<void> setProperty(std::string name, std::string value) override;
  Task<std::string> getProperty(std::string name) override;
  Task<void> command(std::vector<std::string> args) override;
  bool backedByLibmpv() const override { return media_.libmpv; }
  Task<void> dispose() override;
  VideoOutput& videoOutput() override { return output_; }

 private:
  // Runs effect after delayMs and is done then.
  Task<void> after(int64_t delayMs, std::string call, std::function<void()> effect);
  void startPlaying();
  void stopPlaying();
  void tick();

  std::shared_ptr<ManualClock> clock_;
  FakeMedia& media_;
  int index_;
  VideoOutput output_{nullptr};
  std::string path_;
  std::map<std::string, std::string> properties_;
  std::optional<TimerClock::TimerId> ticker_;
  uint64_t nextOperation_ = 1;
  std::map<uint64_t, std::pair<TimerClock::TimerId, Completion<bool>>> pending_;
  bool disposed_ = false;
};

MediaPlayerFactory fakeMediaPlayers(std::shared_ptr<ManualClock> clock, FakeMedia& media);

}  // namespace tandrel::testing
