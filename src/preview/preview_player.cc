#include "preview/preview_player.h"

#include <mpv/client.h>

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "preview/mpv_core.h"

namespace tandrel {

MediaSlot::MediaSlot(const std::vector<std::pair<std::string, std::string>>& options)
    : core_(std::make_unique<MpvCore>(options)) {}

MediaSlot::~MediaSlot() = default;

PreviewPlayer::PreviewPlayer(PreviewPlayerOptions options) {
  if (options.slotCount < 1) throw std::invalid_argument("a player needs at least one slot");
  const MpvCore::Options mpvOptions{
      {"ao", options.audioOutput},
      {"keep-open", "yes"},
      {"idle", "yes"},
      {"pause", "yes"},
      {"hwdec", "no"},
      {"scale", "bilinear"},
      {"terminal", "no"},
      {"input-default-bindings", "no"},
  };
  for (int i = 0; i < options.slotCount; ++i) {
    auto slot = std::make_unique<MediaSlot>(mpvOptions);
    auto& core = slot->core();
    core.observe("dwidth", MPV_FORMAT_INT64);
    core.observe("dheight", MPV_FORMAT_INT64);
    core.observe("pause", MPV_FORMAT_FLAG);
    core.observe("time-pos", MPV_FORMAT_DOUBLE);
    core.observe("duration", MPV_FORMAT_DOUBLE);
    core.setEventHandler(
        [this, index = slots_.size()](const mpv_event& event) { handleEvent(index, event); });
    slots_.push_back(std::move(slot));
  }
}

PreviewPlayer::~PreviewPlayer() = default;

void PreviewPlayer::setCurrentIndex(std::size_t index) {
  if (index >= slots_.size()) throw std::out_of_range("no such media slot");
  if (index == currentIndex_.state()) return;
  currentSlot().core().setFlag("pause", true);
  currentIndex_.set(index);
}

void PreviewPlayer::open(const std::filesystem::path& file) {
  durationMs_.reset();
  currentSlot().core().command({"loadfile", file.string(), "replace"});
}

void PreviewPlayer::play() { currentSlot().core().setFlag("pause", false); }

void PreviewPlayer::pause() { currentSlot().core().setFlag("pause", true); }

void PreviewPlayer::togglePlay() {
  if (playing_.state()) {
    pause();
  } else {
    play();
  }
}

void PreviewPlayer::seekTo(int64_t ms) {
  currentSlot().core().command({"seek", std::to_string(double(ms) / 1000.0), "absolute+exact"});
}

void PreviewPlayer::stepFrame(bool forward) {
  currentSlot().core().command({forward ? "frame-step" : "frame-back-step"});
}

std::vector<std::string> PreviewPlayer::errors() const {
  std::vector<std::string> all;
  for (const auto& slot : slots_) {
    const auto& errors = slot->core_->errors();
    all.insert(all.end(), errors.begin(), errors.end());
  }
  return all;
}

void PreviewPlayer::handleEvent(std::size_t index, const mpv_event& event) {
  if (event.event_id != MPV_EVENT_PROPERTY_CHANGE) return;
  auto& slot = *slots_[index];
  const auto* property = static_cast<const mpv_event_property*>(event.data);
  const std::string_view name = property->name;
  const bool present = property->format != MPV_FORMAT_NONE && property->data;
  if (name == "dwidth" || name == "dheight") {
    auto& field = name == "dwidth" ? slot.width_ : slot.height_;
    field.reset();
    if (present) field = *static_cast<int64_t*>(property->data);
    std::optional<VideoRect> rect;
    if (slot.width_ && slot.height_ && *slot.width_ > 0 && *slot.height_ > 0) {
      rect = VideoRect{int(*slot.width_), int(*slot.height_)};
    }
    if (rect != slot.videoRect_.state()) slot.videoRect_.set(rect);
    return;
  }
  if (index != currentIndex_.state()) return;
  if (name == "pause") {
    const bool playing = present && !*static_cast<int*>(property->data);
    if (playing != playing_.state()) playing_.set(playing);
  } else if (name == "time-pos" && present) {
    const auto ms = std::llround(*static_cast<double*>(property->data) * 1000.0);
    if (ms != positionMs_.state()) positionMs_.set(ms);
  } else if (name == "duration") {
    durationMs_.reset();
    if (present) durationMs_ = std::llround(*static_cast<double*>(property->data) * 1000.0);
  }
}

}  // namespace tandrel
