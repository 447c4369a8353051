#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/subscription.h"
#include "editor/inspector_hosts.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class BackgroundRemovalSection;
class ChromaKeyPanel;
class EffectsStack;
class InspectorHeader;
class InspectorSection;
class KeyframeStrip;
class LabeledSlider;
class MaskPanel;
class TimeRangeField;
class TimelineController;
class TransformPanel;
class VoiceEffectPicker;
struct VideoClip;
enum class FilterPreset;
template <class T>
class LabeledDropdown;

// The inspector of a video on an overlay video track: header, time span,
// the advanced crop's strip (while the clip has one), the transform panel
// with two placements, effects, speed and filter with the clip's volume,
// voice effect (both only while the clip plays its sound), entry and exit
// animation, background removal with the chroma key, and the mask. Every
// edit commits the whole clip through the controller under the clip's id,
// "-" and a change word; blend changes and the transform resets commit
// without a key, so each is its own undo step. Rows are built once and
// updated in place on every change of the controller and of the playhead;
// while the composition has no overlay video with the id it shows nothing.
// The controller outlives the inspector. Main thread only.
class VideoClipInspector : public Gtk::Box, public PlayheadFollower {
 public:
  explicit VideoClipInspector(const InspectorTarget& target);
  ~VideoClipInspector() override;

  void setPlayhead(int64_t playheadMs) override;

  bool showsItem() const;
  InspectorHeader& header() { return *header_; }
  TimeRangeField& rangeRow() { return *range_; }
  InspectorSection& cropSection() { return *cropSection_; }
  // None until the clip first has an advanced crop.
  KeyframeStrip* cropStrip() { return cropStrip_; }
  TransformPanel& transformPanel() { return *transform_; }
  EffectsStack& effectsStack() { return *effects_; }
  InspectorSection& speedSection() { return *speedSection_; }
  LabeledSlider& speedSlider() { return *speed_; }
  LabeledDropdown<FilterPreset>& filterRow() { return *filter_; }
  LabeledSlider& volumeSlider() { return *volume_; }
  InspectorSection& voiceSection() { return *voiceSection_; }
  VoiceEffectPicker& voicePicker() { return *voice_; }
  LabeledDropdown<OverlayAnimation>& entryRow() { return *entry_; }
  LabeledDropdown<OverlayAnimation>& exitRow() { return *exit_; }
  InspectorSection& backgroundSection() { return *backgroundSection_; }
  BackgroundRemovalSection& backgroundRemoval() { return *background_; }
  ChromaKeyPanel& chromaKeyPanel() { return *chroma_; }
  InspectorSection& maskSection() { return *maskSection_; }
  MaskPanel& maskPanel() { return *mask_; }

 private:
  std::optional<VideoClip> inspected() const;
  // Commits the inspected clip changed by `change` under id + "-" + key (no
  // key: its own undo step); nothing when the change leaves it as it was.
  void commit(const std::function<void(VideoClip&)>& change, const std::optional<std::string>& key);
  std::string keyOf(const std::string& field) const { return itemId_ + "-" + field; }
  void watchAsset(const std::optional<std::string>& assetId);
  void refresh();
  void refreshTransform(const VideoClip& clip);
  void refreshCrop(const VideoClip& clip);

  tandrel::Container& container_;
  TimelineController& controller_;
  std::string itemId_;
  int64_t playheadMs_;
  std::function<void(int64_t)> seek_;
  std::function<void(const std::string&)> editCrop_;
  int canvasWidth_ = 0;
  int canvasHeight_ = 0;
  std::uint64_t listener_ = 0;
  std::optional<std::string> watchedAssetId_;
  std::optional<MediaAsset> asset_;
  Subscription assetSubscription_;

  Gtk::Box* content_ = nullptr;
  InspectorHeader* header_ = nullptr;
  TimeRangeField* range_ = nullptr;
  InspectorSection* cropSection_ = nullptr;
  KeyframeStrip* cropStrip_ = nullptr;
  TransformPanel* transform_ = nullptr;
  EffectsStack* effects_ = nullptr;
  InspectorSection* speedSection_ = nullptr;
  LabeledSlider* speed_ = nullptr;
  LabeledDropdown<FilterPreset>* filter_ = nullptr;
  LabeledSlider* volume_ = nullptr;
  InspectorSection* voiceSection_ = nullptr;
  VoiceEffectPicker* voice_ = nullptr;
  LabeledDropdown<OverlayAnimation>* entry_ = nullptr;
  LabeledDropdown<OverlayAnimation>* exit_ = nullptr;
  InspectorSection* backgroundSection_ = nullptr;
  BackgroundRemovalSection* background_ = nullptr;
  ChromaKeyPanel* chroma_ = nullptr;
  InspectorSection* maskSection_ = nullptr;
  MaskPanel* mask_ = nullptr;
};

}  // namespace tandrel
