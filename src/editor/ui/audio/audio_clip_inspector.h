#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/inspector_hosts.h"
#include "timeline/timed_clips.h"

namespace tandrel {

class BeatToolsPanel;
class CompactSlider;
class Container;
class FfmpegService;
class InspectorHeader;
class InspectorSection;
class LabeledSlider;
class MusicDuckingControls;
class TimeRangeField;
class TimelineController;
class VoiceEffectPicker;

// Keyframes closer than this to a clip time count as the keyframe there.
inline constexpr int64_t kVolumeKeyframeWindowMs = 40;

// The clip time of a timeline time, limited to the clip.
int64_t volumeKeyframeClipTime(const AudioClip& clip, int64_t playheadMs);
// The index of the first keyframe within the window of the clip time.
std::optional<size_t> volumeKeyframeAt(const AudioClip& clip, int64_t clipMs);
// The clip with the keyframe at the clip time set to the level (added in
// time order when there is none).
AudioClip withVolumeKeyframeLevel(const AudioClip& clip, int64_t clipMs, double level);
// The clip without the keyframe at the clip time, or with one added at the
// level the envelope has there (so the sound stays the same).
AudioClip withVolumeKeyframeToggled(const AudioClip& clip, int64_t clipMs);

// The volume envelope at the playhead: a slider 0..2 on the level there
// with its percent, the keyframe toggle (a filled diamond on a keyframe,
// outlined elsewhere), clear (only with keyframes) and a note. Slider and
// toggle work only while the playhead is inside the clip. Changes are
// reported as the changed clip with "vk", "vk-toggle" or "vk-clear".
class VolumeKeyframeEditor : public Gtk::Box {
 public:
  using OnChanged = std::function<void(const AudioClip& clip, const std::string& suffix)>;
  VolumeKeyframeEditor(AudioClip clip, int64_t playheadMs, OnChanged onChanged);
  ~VolumeKeyframeEditor() override;

  void update(const AudioClip& clip, int64_t playheadMs);
  CompactSlider& slider() { return *slider_; }
  Gtk::Button& toggleButton() { return *toggle_; }
  Gtk::Button& clearButton() { return *clear_; }
  const Gtk::Label& levelLabel() const { return *level_; }
  const Gtk::Label& note() const { return *note_; }
  // Whether the toggle shows a keyframe at the playhead.
  bool onKeyframe() const { return onKeyframe_; }

 private:
  class Diamond;
  void show();

  AudioClip clip_;
  int64_t playheadMs_;
  OnChanged onChanged_;
  bool onKeyframe_ = false;
  bool sliderEnabled_ = false;
  CompactSlider* slider_;
  Gtk::Label* level_;
  Gtk::Button* toggle_;
  Diamond* diamond_;
  Gtk::Button* clear_;
  Gtk::Label* note_;
};

// The inspector of one audio clip: the header (role and name), the time
// range, volume and fades (with a reset), the reel's music ducking for
// music, the volume keyframes, the voice effect (with a reset) and the beat
// tools. Each edit replaces the clip with the key "<clip id>-<suffix>";
// controls follow the controller in place. A clip no longer in the
// composition leaves the inspector empty. Main thread only.
class AudioClipInspector : public Gtk::Box, public PlayheadFollower {
 public:
  AudioClipInspector(tandrel::Container& container, std::shared_ptr<TimelineController> controller,
                     std::string clipId, int64_t playheadMs,
                     std::shared_ptr<const FfmpegService> ffmpeg = nullptr);
  ~AudioClipInspector() override;

  void setPlayhead(int64_t playheadMs) override;
  // False when the clip is missing.
  bool showsClip() const { return clip_.has_value(); }

  InspectorHeader& header() { return *header_; }
  TimeRangeField& range() { return *range_; }
  InspectorSection& volumeSection() { return *volumeSection_; }
  LabeledSlider& volumeSlider() { return *volume_; }
  LabeledSlider& fadeInSlider() { return *fadeIn_; }
  LabeledSlider& fadeOutSlider() { return *fadeOut_; }
  InspectorSection* duckingSection() { return duckingSection_; }
  MusicDuckingControls* ducking() { return ducking_; }
  VolumeKeyframeEditor& keyframes() { return *keyframes_; }
  InspectorSection& voiceSection() { return *voiceSection_; }
  VoiceEffectPicker& voiceEffect() { return *voice_; }
  BeatToolsPanel* beatTools() { return beats_; }

 private:
  void refresh();
  void commit(const AudioClip& clip, const std::string& suffix);
  void edit(const std::function<void(AudioClip&)>& change, const std::string& suffix);

  tandrel::Container& container_;
  std::shared_ptr<TimelineController> controller_;
  std::string clipId_;
  int64_t playheadMs_;
  std::optional<AudioClip> clip_;
  uint64_t listener_ = 0;
  Gtk::Box* content_;
  InspectorHeader* header_;
  TimeRangeField* range_;
  InspectorSection* volumeSection_;
  LabeledSlider* volume_;
  LabeledSlider* fadeIn_;
  LabeledSlider* fadeOut_;
  InspectorSection* duckingSection_ = nullptr;
  MusicDuckingControls* ducking_ = nullptr;
  VolumeKeyframeEditor* keyframes_;
  InspectorSection* voiceSection_;
  VoiceEffectPicker* voice_;
  BeatToolsPanel* beats_ = nullptr;
};

}  // namespace tandrel
