#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "preview/media_player.h"

struct mpv_event;

namespace tandrel {

class MpvCore;
class VideoOutput;

struct MpvMediaPlayerConfig {
  // mpv's audio output drivers, tried in order (names mpv lacks are
  // skipped; with none working the player plays without sound); "null"
  // plays silently (tests). The default is mpv's own order of its Linux
  // outputs without SDL's, which mpv would try last: SDL's audio start is
  // not safe when several cores start it at once (a core thread crashes in
  // it, or waits forever for SDL's device thread), which is what happens on
  // a machine without a sound server or card.
  std::string audioOutput = "pipewire,pulse,alsa,jack";
  // false: a sound-only core (vid=no) without a render context.
  bool video = true;
  // Web addresses instead of local files: https ones, and plain http ones
  // on 127.0.0.1 when allowPlainHttp (tests). FFmpeg may then speak only
  // https (tls, tcp, crypto; http too with allowPlainHttp), so nothing a
  // served file refers to can reach "file:" or another protocol, and
  // playlists may not name local files. Only the news videos use it.
  bool network = false;
  bool allowPlainHttp = false;
};

// A media player on its own libmpv core. The core loads nothing but the
// local files it is given (and, configured for the network, https
// addresses): no scripts, no URL resolvers, no references out of the opened
// file (playlists, EDL), no hardware decoding.
class MpvMediaPlayer final : public MediaPlayer {
 public:
  MpvMediaPlayer(std::shared_ptr<TimerClock> clock, const MpvMediaPlayerConfig& config = {});
  ~MpvMediaPlayer() override;

  Task<void> open(std::string path, bool play) override;
  Task<void> play() override;
  Task<void> pause() override;
  Task<void> seek(int64_t positionUs) override;
  Task<void> setRate(double rate) override;
  Task<void> setVolume(double volume) override;
  Task<void> setProperty(std::string name, std::string value) override;
  Task<std::string> getProperty(std::string name) override;
  Task<void> command(std::vector<std::string> args) override;
  bool backedByLibmpv() const override { return true; }
  Task<void> dispose() override;

  VideoOutput& videoOutput() override { return *output_; }
  std::vector<std::string> errors() const override;

 private:
  MpvCore& core();
  void handleEvent(const mpv_event& event);
  Task<void> reportLoadedDuration();
  void shutDown();

  MpvMediaPlayerConfig config_;
  std::unique_ptr<MpvCore> core_;
  std::unique_ptr<VideoOutput> output_;
  std::vector<std::string> errorsAtDispose_;
  std::optional<int64_t> width_;
  std::optional<int64_t> height_;
  // The playlist entry of the media opened last, and an entry that failed
  // before its open was answered.
  int64_t entry_ = 0;
  int64_t failedEntry_ = 0;
  std::exception_ptr failedEntryError_;
};

// Starts count media engines for players of this configuration on the worker
// pool, for players made later to take; dropPreparedMpvMediaPlayers() ends
// those nobody took.
void prepareMpvMediaPlayers(const MpvMediaPlayerConfig& config, size_t count);
void dropPreparedMpvMediaPlayers();

// Makes MpvMediaPlayers on the clock.
std::function<std::unique_ptr<MediaPlayer>()> mpvMediaPlayers(std::shared_ptr<TimerClock> clock,
                                                              MpvMediaPlayerConfig config = {});

}  // namespace tandrel
