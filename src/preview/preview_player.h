#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/notifier.h"

struct mpv_event;

namespace tandrel {

class MpvCore;

// The size of a video in pixels, as displayed (after its aspect ratio).
struct VideoRect {
  int width = 0;
  int height = 0;
  bool operator==(const VideoRect&) const = default;
};

// One media slot of a player: a playback core (its video reaches the screen
// through a render context on core()) and the size of its current video,
// absent until known.
class MediaSlot {
 public:
  explicit MediaSlot(const std::vector<std::pair<std::string, std::string>>& options);
  ~MediaSlot();

  MpvCore& core() { return *core_; }
  ValueNotifier<std::optional<VideoRect>>& videoRect() { return videoRect_; }

 private:
  friend class PreviewPlayer;
  std::unique_ptr<MpvCore> core_;
  ValueNotifier<std::optional<VideoRect>> videoRect_;
  std::optional<int64_t> width_;
  std::optional<int64_t> height_;
};

struct PreviewPlayerOptions {
  int slotCount = 1;
  // mpv's audio output; "null" plays silently (tests).
  std::string audioOutput = "auto";
};

// A preview player: a pool of media slots and the index of the current one,
// with the playing flag and the position of the current slot. Loads and
// seeks are asynchronous. Main thread only.
class PreviewPlayer {
 public:
  explicit PreviewPlayer(PreviewPlayerOptions options = {});
  ~PreviewPlayer();
  PreviewPlayer(const PreviewPlayer&) = delete;
  PreviewPlayer& operator=(const PreviewPlayer&) = delete;

  std::size_t slotCount() const { return slots_.size(); }
  MediaSlot& slot(std::size_t index) { return *slots_.at(index); }
  MediaSlot& currentSlot() { return *slots_.at(currentIndex_.state()); }
  ValueNotifier<std::size_t>& currentIndex() { return currentIndex_; }
  void setCurrentIndex(std::size_t index);

  ValueNotifier<bool>& playing() { return playing_; }
  ValueNotifier<int64_t>& positionMs() { return positionMs_; }
  // The duration of the current media, absent until known.
  std::optional<int64_t> durationMs() const { return durationMs_; }

  // Opens the file in the current slot, paused at its start.
  void open(const std::filesystem::path& file);
  void play();
  void pause();
  void togglePlay();
  void seekTo(int64_t ms);
  void stepFrame(bool forward);

  // Error log lines of every slot's core.
  std::vector<std::string> errors() const;

 private:
  void handleEvent(std::size_t slot, const mpv_event& event);

  std::vector<std::unique_ptr<MediaSlot>> slots_;
  ValueNotifier<std::size_t> currentIndex_{0};
  ValueNotifier<bool> playing_{false};
  ValueNotifier<int64_t> positionMs_{0};
  std::optional<int64_t> durationMs_;
};

}  // namespace tandrel
