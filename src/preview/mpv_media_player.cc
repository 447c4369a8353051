/*
 * Plays media through one libmpv core by turning calls into mpv requests and mpv's events into
 * state reports. Requests go through core(), which throws once the player has shut down, while
 * pause, position, duration, size and end of file come back to handleEvent as property changes.
 * When a file is opened, the reply to loadfile and a failure event for the same entry may come in
 * either order, so both sides compare entry ids.
 */
#include "preview/mpv_media_player.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/app_failure.h"
#include "core/url_origin.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/mpv_core.h"
#include "preview/mpv_library.h"
#include "preview/video_output.h"

namespace tandrel {
namespace {

// Players and prepareMpvMediaPlayers both build their options here, because a prepared core is
// taken only for the same options.
MpvCore::Options coreOptions(const MpvMediaPlayerConfig& config) {
  MpvCore::Options options{
      // At the end the last frame stays, paused.
      {"keep-open", "yes"},
      {"idle", "yes"},
      {"pause", "yes"},
      {"hwdec", "no"},
      // Else every render context probes CUDA and logs its absence.
      {"gpu-hwdec-interop", "no"},
      // Only the local file given is read: nothing it refers to, no URL
      // resolver, no user scripts.
      {"ytdl", "no"},
      {"load-scripts", "no"},
      // Nor the built-in scripts (statistics page, console, profile
      // conditions): each would start a script thread in every core.
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      {"access-references", "no"},
      {"scale", "bilinear"},
      {"terminal", "no"},
      {"input-default-bindings", "no"},
  };
  if (!config.audioOutput.empty()) options.emplace_back("ao", config.audioOutput);
  if (!config.video) options.emplace_back("vid", "no");
  if (config.network) {
    // One list limits both the stream and the demuxer layer. The square brackets below quote it:
    // mpv would otherwise split the option's value at the commas.
    const std::string protocols =
        config.allowPlainHttp ? "https,tls,tcp,crypto,http" : "https,tls,tcp,crypto";
    options.emplace_back("load-unsafe-playlists", "no");
    options.emplace_back("demuxer-lavf-o", "protocol_whitelist=[" + protocols + "]");
    options.emplace_back("stream-lavf-o", "protocol_whitelist=[" + protocols + "]");
  }
  return options;
}

int64_t secondsToUs(double seconds) { return std::llround(seconds * 1e6); }

// Local media files only, and for a network player https addresses only
// (plain http only on 127.0.0.1 when allowed): anything else could make the
// library read other places or run a filter graph.
void checkMediaPath(const std::string& path, const MpvMediaPlayerConfig& config) {
  if (config.network) {
    // Web addresses only: a feed's address must never name a local file.
    if (isKeySafeOrigin(path) && (path.starts_with("https://") || config.allowPlainHttp)) return;
    throw ValidationFailure(currentTexts().mediaNotFound(), path);
  }
  // With an error code, is_regular_file answers false instead of throwing, so an unreadable
  // directory ends in the same ValidationFailure as a missing file.
  std::error_code error;
  const std::filesystem::path file(path);
  if (path.empty() || !file.is_absolute() || !std::filesystem::is_regular_file(file, error)) {
    throw ValidationFailure(currentTexts().mediaNotFound(), path);
  }
}

}  // namespace

MpvMediaPlayer::MpvMediaPlayer(std::shared_ptr<TimerClock> clock,
                               const MpvMediaPlayerConfig& config)
    : MediaPlayer(std::move(clock)),
      config_(config),
      core_(std::make_unique<MpvCore>(coreOptions(config))),
      output_(std::make_unique<VideoOutput>(config.video ? core_.get() : nullptr)) {
  // The format asked for here decides what handleEvent casts the data to: int64_t for INT64, int
  // for FLAG, double for DOUBLE. Change both together.
  core_->observe("dwidth", MPV_FORMAT_INT64);
  core_->observe("dheight", MPV_FORMAT_INT64);
  core_->observe("pause", MPV_FORMAT_FLAG);
  core_->observe("time-pos", MPV_FORMAT_DOUBLE);
  core_->observe("duration", MPV_FORMAT_DOUBLE);
  core_->observe("eof-reached", MPV_FORMAT_FLAG);
  core_->setEventHandler([this](const mpv_event& event) { handleEvent(event); });
}

MpvMediaPlayer::~MpvMediaPlayer() { shutDown(); }

MpvCore& MpvMediaPlayer::core() {
  if (!core_) std::rethrow_exception(mediaPlayerDisposed());
  return *core_;
}

Task<void> MpvMediaPlayer::open(std::string path, bool play) {
  checkMediaPath(path, config_);
  auto& mpv = core();
  beginOpen();
  // Set before the load, so the new file starts in the state asked for.
  co_await mpv.set("pause", play ? "no" : "yes");
  std::vector<std::string> load{"loadfile", path, "replace"};
  entry_ = co_await mpv.command(std::move(load));
  // mpv may report the failure before this coroutine has the entry id. If loadfile yields 3 and
  // handleEvent has already stored 3 as failedEntry_, the failure is reported here; the zero test
  // keeps the initial 0 and 0 from matching.
  if (entry_ != 0 && entry_ == failedEntry_) reportOpenFailure(failedEntryError_);
}

Task<void> MpvMediaPlayer::play() { co_await core().set("pause", "no"); }

Task<void> MpvMediaPlayer::pause() {
  co_await core().set("pause", "yes");
  // mpv reports nothing when it was paused already.
  reportPlaying(false);
}

Task<void> MpvMediaPlayer::seek(int64_t positionUs) {
  // Six decimals keep whole microseconds: 1500000 becomes "1.500000".
  std::vector<std::string> seek{"seek", fmt::format("{:.6f}", double(positionUs) / 1e6),
                                "absolute+exact"};
  co_await core().command(std::move(seek));
}

Task<void> MpvMediaPlayer::setRate(double rate) {
  co_await core().set("speed", fmt::format("{:.6f}", rate));
  state_.rate = rate;
}

Task<void> MpvMediaPlayer::setVolume(double volume) {
  // Values out of range are pulled in, not refused: 130 is sent as 100.000, and state_ keeps the
  // clamped 100.
  volume = std::clamp(volume, 0.0, 100.0);
  co_await core().set("volume", fmt::format("{:.3f}", volume));
  state_.volume = volume;
}

Task<void> MpvMediaPlayer::setProperty(std::string name, std::string value) {
  co_await core().set(std::move(name), std::move(value));
}

Task<std::string> MpvMediaPlayer::getProperty(std::string name) {
  co_return co_await core().get(std::move(name));
}

Task<void> MpvMediaPlayer::command(std::vector<std::string> args) {
  co_await core().command(std::move(args));
}

Task<void> MpvMediaPlayer::dispose() {
  shutDown();
  co_return;
}

// Shared by dispose() and the destructor; a second call finds core_ empty and returns. Waiting
// callers fail while the core still exists, and the error log is copied before reset() because
// errors() must still answer afterwards.
void MpvMediaPlayer::shutDown() {
  if (!core_) return;
  failWaits(mediaPlayerDisposed());
  core_->failPending(mediaPlayerDisposed());
  // The render context goes before its core.
  output_->close();
  errorsAtDispose_ = core_->errors();
  core_.reset();
}

std::vector<std::string> MpvMediaPlayer::errors() const {
  return core_ ? core_->errors() : errorsAtDispose_;
}

Task<void> MpvMediaPlayer::reportLoadedDuration() {
  std::string text;
  try {
    text = co_await core().get("duration");
  } catch (...) {
    // Gone or without a duration: nothing to report.
    co_return;
  }
  // Text that is not a number leaves 0 here and nothing is reported; "12.480000" gives 12480000
  // microseconds.
  double seconds = 0;
  std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (seconds > 0) reportDuration(secondsToUs(seconds));
}

void MpvMediaPlayer::handleEvent(const mpv_event& event) {
  if (event.event_id == MPV_EVENT_FILE_LOADED) {
    // mpv reports a property only when it saw it change: a file as long as
    // the one before may bring no duration event of its own.
    detach(reportLoadedDuration());
    return;
  }
  if (event.event_id == MPV_EVENT_END_FILE) {
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    // Other reasons, such as a file replaced by the next load, are no failure; reaching the end is
    // seen through eof-reached.
    if (end->reason != MPV_END_FILE_REASON_ERROR) return;
    auto error = std::make_exception_ptr(
        ValidationFailure(currentTexts().mediaNotFound(),
                          std::string("mpv: ") + mpvLibrary().error_string(end->error)));
    if (end->playlist_entry_id == entry_) {
      reportOpenFailure(error);
    } else {
      // Kept in case open() is still waiting for this entry's id; it compares the two when the
      // reply arrives.
      failedEntry_ = end->playlist_entry_id;
      failedEntryError_ = error;
    }
    return;
  }
  if (event.event_id != MPV_EVENT_PROPERTY_CHANGE) return;
  const auto* property = static_cast<const mpv_event_property*>(event.data);
  const std::string_view name = property->name;
  // mpv sends the change without a value when a property is unavailable, and data must not be read
  // then.
  const bool present = property->format != MPV_FORMAT_NONE && property->data;
  if (name == "dwidth" || name == "dheight") {
    auto& field = name == "dwidth" ? width_ : height_;
    field.reset();
    if (present) field = *static_cast<int64_t*>(property->data);
    std::optional<VideoRect> rect;
    // A size needs both halves: with width 1920 known and no height yet the rectangle stays empty,
    // then 1080 completes it.
    if (width_ && height_ && *width_ > 0 && *height_ > 0) {
      rect = VideoRect{int(*width_), int(*height_)};
    }
    auto& notifier = output_->videoRect();
    if (rect != notifier.state()) notifier.set(rect);
  } else if (name == "pause") {
    if (present) reportPlaying(!*static_cast<int*>(property->data));
  } else if (name == "time-pos") {
    if (present) reportPosition(secondsToUs(*static_cast<double*>(property->data)));
  } else if (name == "duration") {
    // A missing duration is reported as 0, while a missing time-pos above keeps the last position.
    reportDuration(present ? secondsToUs(*static_cast<double*>(property->data)) : 0);
  } else if (name == "eof-reached") {
    if (present && *static_cast<int*>(property->data)) reportEndOfFile();
  }
}

// With config.video each core also gets a software render context ahead of time; sound-only cores
// get none.
void prepareMpvMediaPlayers(const MpvMediaPlayerConfig& config, size_t count) {
  MpvCore::prepare(coreOptions(config), count, config.video);
}

void dropPreparedMpvMediaPlayers() { MpvCore::dropPrepared(); }

std::function<std::unique_ptr<MediaPlayer>()> mpvMediaPlayers(std::shared_ptr<TimerClock> clock,
                                                              MpvMediaPlayerConfig config) {
  return [clock = std::move(clock), config = std::move(config)] {
    return std::make_unique<MpvMediaPlayer>(clock, config);
  };
}

}  // namespace tandrel
