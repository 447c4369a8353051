#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/subscription.h"

namespace tandrel {

class Container;
class LinearProgress;
class TimelineController;
template <class T>
class ChoiceChips;

// Where the multicam panel gets the sound of its angles: a decode of a media
// file to mono 8000 Hz samples (blocking; run on a worker) and the offset
// between two such recordings. Either empty: the two actions that need them
// are disabled.
struct MulticamSound {
  std::function<std::vector<float>(const std::string& path)> decode;
  std::function<int64_t(const std::vector<float>& reference, const std::vector<float>& other)>
      estimate;
};

// FFmpeg's decode (decodeMonoPcm) and the audio sync estimate.
MulticamSound defaultMulticamSound(tandrel::Container& container);

// "cam2 +1.25 s": an angle's name and its offset in seconds, signed.
std::string multicamOffsetText(const std::string& name, int64_t offsetMs);

// The multicam section of a segment: with a group holding the segment's
// media, a chip per angle (choosing one switches from the playhead), auto
// switching by speaker and removal; without one, adding cameras synced by
// their sound. Sounds decode on a worker and are kept per asset while the
// panel lives; results that arrive after the panel is gone are dropped
// (commits already made stay). Main thread only.
class MulticamPanel : public Gtk::Box {
 public:
  MulticamPanel(tandrel::Container& container, TimelineController& controller,
                std::string segmentId, int64_t playheadMs, MulticamSound sound);
  ~MulticamPanel() override;

  // The panel starts showing another segment.
  void setTarget(const std::string& segmentId, int64_t playheadMs);
  void setPlayhead(int64_t playheadMs) { playheadMs_ = playheadMs; }

  bool busy() const { return busy_; }
  const std::string& status() const { return status_; }
  ChoiceChips<std::string>* angleChips() { return chips_; }
  Gtk::Button& autoSwitchButton() { return *autoSwitch_; }
  Gtk::Button& removeButton() { return *remove_; }
  Gtk::Button& addCameraButton() { return *addCamera_; }
  // Adds the chosen assets as angles (what the camera picker's answer does).
  void addCameras(const std::vector<std::string>& assetIds);
  void autoSwitch();

 private:
  void refresh();
  void pickCameras();
  std::optional<std::string> segmentAssetId() const;
  std::string angleName(const std::string& assetId) const;
  // The decoded sounds of the assets, decoding the missing ones on a worker.
  void withSounds(const std::vector<std::string>& assetIds,
                  std::function<void(std::vector<std::shared_ptr<const std::vector<float>>>)> next,
                  std::function<void(std::exception_ptr)> failed);
  void setBusy(bool busy, std::optional<std::string> status);

  tandrel::Container& container_;
  TimelineController& controller_;
  std::string segmentId_;
  int64_t playheadMs_;
  MulticamSound sound_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
  std::uint64_t listener_ = 0;
  Subscription assetsSubscription_;
  std::map<std::string, MediaAsset> assets_;
  std::vector<MediaAsset> assetList_;
  std::map<std::string, std::shared_ptr<const std::vector<float>>> sounds_;
  bool busy_ = false;
  std::string status_;
  std::vector<std::string> shownAngles_;

  LinearProgress* progress_ = nullptr;
  Gtk::Box* groupColumn_ = nullptr;
  Gtk::Label* switchHint_ = nullptr;
  Gtk::Box* chipsHolder_ = nullptr;
  ChoiceChips<std::string>* chips_ = nullptr;
  Gtk::Button* autoSwitch_ = nullptr;
  Gtk::Button* remove_ = nullptr;
  Gtk::Box* addColumn_ = nullptr;
  Gtk::Button* addCamera_ = nullptr;
  Gtk::Label* statusLabel_ = nullptr;
};

}  // namespace tandrel
