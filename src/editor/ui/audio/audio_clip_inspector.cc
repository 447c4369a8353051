/*
 * Shows and edits one audio clip of the composition. The controls hand their changes to edit or
 * commit, which write through updateAudioClip; a controller listener runs refresh, which reads the
 * clip again and pushes its values back into the controls. The keyframe functions work on copies
 * and return the changed clip, so nothing takes effect until a callback commits it. The playhead
 * arrives apart from this through setPlayhead and concerns just the keyframe editor.
 */
#include "editor/ui/audio/audio_clip_inspector.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "audio/filter_numbers.h"
#include "controls/brand_colors.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/time_range_field.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/setup_providers.h"
#include "editor/ui/audio/audio_panel.h"
#include "editor/ui/audio/beat_tools_panel.h"
#include "editor/ui/audio/voice_effect_picker.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/audio_levels.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/ops/audio_remix.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

namespace {

const char* audioRoleIcon(AudioRole role) {
  switch (role) {
    case AudioRole::music:
      return "music_note";
    case AudioRole::sfx:
      return "graphic_eq";
    case AudioRole::voiceOver:
      return "mic";
  }
  return "music_note";
}

std::string audioRoleTitle(AudioRole role) {
  return localizedEnumLabel("AudioRole", nameOf(role)).value_or(std::string(builtInLabel(role)));
}

// Takes milliseconds and shows seconds: 1800 reads "1.8 s".
std::string fadeSecondsText(double ms) { return formatFixed(std::round(ms) / 1000, 1) + " s"; }

NumberFieldConfig fadeSliderConfig() {
  NumberFieldConfig config;
  config.min = 0;
  config.max = 5000;
  config.format = fadeSecondsText;
  config.defaultValue = 0;
  return config;
}

}  // namespace

// Turns a timeline position into one relative to the clip, held within the clip. With a start of
// 1000 and a duration of 4000, a playhead at 3500 gives 2500, one at 500 gives 0 and one at 9000
// gives 4000. The inner maximum keeps the upper bound from falling below the lower one, which
// std::clamp does not allow.
int64_t volumeKeyframeClipTime(const AudioClip& clip, int64_t playheadMs) {
  return std::clamp<int64_t>(playheadMs - clip.start, 0, std::max<int64_t>(0, clip.duration));
}

// Returns the first keyframe in list order that lies closer than the window, not the nearest one;
// a distance equal to the window no longer counts.
std::optional<size_t> volumeKeyframeAt(const AudioClip& clip, int64_t clipMs) {
  for (size_t i = 0; i < clip.volumeKeyframes.size(); ++i) {
    if (std::llabs(clip.volumeKeyframes[i].time - clipMs) < kVolumeKeyframeWindowMs) return i;
  }
  return std::nullopt;
}

namespace {

// Inserts the key behind those with an earlier or equal time. The binary search relies on the list
// being sorted by time, and the insertion keeps it so.
AudioClip withVolumeKeyAdded(const AudioClip& clip, VolumeKeyframe key) {
  std::vector<VolumeKeyframe> keys = clip.volumeKeyframes.items();
  keys.insert(std::upper_bound(
                  keys.begin(), keys.end(), key,
                  [](const VolumeKeyframe& a, const VolumeKeyframe& b) { return a.time < b.time; }),
              key);
  AudioClip next = clip;
  next.volumeKeyframes = std::move(keys);
  return next;
}

}  // namespace

// Near an existing keyframe this changes its level and leaves its time alone, so dragging the
// slider slightly beside a keyframe adjusts that one rather than adding a neighbour.
AudioClip withVolumeKeyframeLevel(const AudioClip& clip, int64_t clipMs, double level) {
  if (const auto at = volumeKeyframeAt(clip, clipMs)) {
    std::vector<VolumeKeyframe> keys = clip.volumeKeyframes.items();
    keys[*at].level = level;
    AudioClip next = clip;
    next.volumeKeyframes = std::move(keys);
    return next;
  }
  return withVolumeKeyAdded(clip, {clipMs, level});
}

AudioClip withVolumeKeyframeToggled(const AudioClip& clip, int64_t clipMs) {
  if (const auto at = volumeKeyframeAt(clip, clipMs)) {
    std::vector<VolumeKeyframe> keys = clip.volumeKeyframes.items();
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*at));
    AudioClip next = clip;
    next.volumeKeyframes = std::move(keys);
    return next;
  }
  // The new key takes the level the envelope already has at this time, so adding it does not
  // change the volume at that point.
  return withVolumeKeyAdded(clip, {clipMs, volumeEnvelopeAt(clip, clipMs)});
}

// The keyframe diamond of the toggle: filled on a keyframe, outlined
// elsewhere, 16 px.
class VolumeKeyframeEditor::Diamond : public Gtk::DrawingArea {
 public:
  Diamond() { set_size_request(16, 16); }
  void setFilled(bool filled) {
    // show() calls this on each playhead move, so an unchanged state skips the redraw.
    if (filled == filled_) return;
    filled_ = filled;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The 2 px margin leaves room for the outline, which is 1.5 px wide: an area of 16 by 16 gives
    // r = 6.
    const double r = std::min(w, h) / 2 - 2;
    // Takes the button's look from the style for the current state, so the diamond follows the
    // theme and a disabled toggle.
    const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    cr->move_to(w / 2, h / 2 - r);
    cr->line_to(w / 2 + r, h / 2);
    cr->line_to(w / 2, h / 2 + r);
    cr->line_to(w / 2 - r, h / 2);
    cr->close_path();
    if (filled_) {
      cr->fill();
    } else {
      cr->set_line_width(1.5);
      cr->stroke();
    }
    return true;
  }

 private:
  bool filled_ = false;
};

VolumeKeyframeEditor::VolumeKeyframeEditor(AudioClip clip, int64_t playheadMs, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      clip_(std::move(clip)),
      playheadMs_(playheadMs),
      onChanged_(std::move(onChanged)) {
  set_name("volume-keyframes");
  auto* control = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  // Starts without a callback; show() installs one while the playhead is inside the clip.
  slider_ = Gtk::make_managed<CompactSlider>(1, 0, 2, nullptr);
  slider_->set_name("vk-slider");
  slider_->set_hexpand(true);
  level_ = Gtk::make_managed<Gtk::Label>();
  level_->set_size_request(40, -1);
  level_->set_xalign(1);
  control->pack_start(*slider_, Gtk::PACK_EXPAND_WIDGET);
  control->pack_start(*level_, Gtk::PACK_SHRINK);

  auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
  toggle_ = Gtk::make_managed<Gtk::Button>();
  toggle_->set_name("vk-toggle");
  toggle_->set_relief(Gtk::RELIEF_NONE);
  diamond_ = Gtk::make_managed<Diamond>();
  toggle_->add(*diamond_);
  // Reads clip_ and playheadMs_ at the time of the click, so it acts on the values of the last
  // update(), not on those given at construction.
  toggle_->signal_clicked().connect([this] {
    if (!onChanged_) return;
    onChanged_(withVolumeKeyframeToggled(clip_, volumeKeyframeClipTime(clip_, playheadMs_)),
               "vk-toggle");
  });
  clear_ = Gtk::make_managed<Gtk::Button>();
  clear_->set_name("vk-clear");
  clear_->set_relief(Gtk::RELIEF_NONE);
  clear_->add(*Gtk::make_managed<MaterialIcon>("clear_all", 16));
  nameIconButton(*clear_, currentTexts().removeAllVolumeKeyframes());
  // Keeps a show_all from outside from revealing the button when there are no keyframes; show()
  // decides its visibility. Such a call doesn't reach the icon inside either, so that is shown by
  // hand.
  clear_->set_no_show_all(true);
  clear_->get_child()->show();
  clear_->signal_clicked().connect([this] {
    if (!onChanged_) return;
    AudioClip next = clip_;
    next.volumeKeyframes = {};
    onChanged_(next, "vk-clear");
  });
  trailing->pack_start(*toggle_, Gtk::PACK_SHRINK);
  trailing->pack_start(*clear_, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<LabeledFieldRow>(currentTexts().volume(), control, trailing);
  pack_start(*row, Gtk::PACK_SHRINK);
  note_ = Gtk::make_managed<Gtk::Label>();
  note_->set_xalign(0);
  note_->set_line_wrap(true);
  note_->get_style_context()->add_class("dim-label");
  pack_start(*note_, Gtk::PACK_SHRINK);
  show();
}

VolumeKeyframeEditor::~VolumeKeyframeEditor() = default;

void VolumeKeyframeEditor::update(const AudioClip& clip, int64_t playheadMs) {
  clip_ = clip;
  playheadMs_ = playheadMs;
  show();
}

// Fills the controls from clip_ and playheadMs_. It hides Gtk::Widget::show, so a plain show() on
// this class refreshes the contents and does not make the widget visible.
void VolumeKeyframeEditor::show() {
  const AppLocalizations& texts = currentTexts();
  const int64_t t = volumeKeyframeClipTime(clip_, playheadMs_);
  // The end is excluded: with a start of 1000 and a duration of 2000, 2999 is inside and 3000 is
  // not. Because t is clamped, the level shown outside the clip is the one at its nearer end.
  const bool inside = playheadMs_ >= clip_.start && playheadMs_ < clip_.start + clip_.duration;
  onKeyframe_ = volumeKeyframeAt(clip_, t).has_value();
  const double level = volumeEnvelopeAt(clip_, t);
  slider_->setValue(level);
  // The callback is swapped only when the state changes: a commit from the
  // slider comes back here while its callback runs.
  const bool enabled = inside && onChanged_;
  if (enabled != sliderEnabled_) {
    sliderEnabled_ = enabled;
    if (enabled) {
      slider_->setOnChanged([this](double v) {
        if (!onChanged_) return;
        onChanged_(withVolumeKeyframeLevel(clip_, volumeKeyframeClipTime(clip_, playheadMs_), v),
                   "vk");
      });
    } else {
      slider_->setOnChanged(nullptr);
    }
  }
  level_->set_text(formatPercent(level));
  diamond_->setFilled(onKeyframe_);
  toggle_->set_sensitive(inside && onChanged_);
  nameIconButton(*toggle_, onKeyframe_ ? texts.removeVolumeKeyframe() : texts.addVolumeKeyframe());
  const size_t count = clip_.volumeKeyframes.size();
  clear_->set_visible(count > 0);
  note_->set_text(count == 0 ? texts.volumeKeyframeDragHint()
                             : texts.volumeKeyframeCount(static_cast<int>(count)));
}

// The initializer of clip_ reads the members controller_ and clipId_, as the parameters have been
// moved from by then. Members are initialized in declaration order, so those two have to be
// declared before clip_.
AudioClipInspector::AudioClipInspector(tandrel::Container& container,
                                       std::shared_ptr<TimelineController> controller,
                                       std::string clipId, int64_t playheadMs,
                                       std::shared_ptr<const FfmpegService> ffmpeg)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      controller_(std::move(controller)),
      clipId_(std::move(clipId)),
      playheadMs_(playheadMs),
      clip_(currentAudioClip(*controller_, clipId_)) {
  set_name("audio-clip-inspector");
  const AppLocalizations& texts = currentTexts();
  // A clip that no longer exists is replaced by a default one, so the controls below can be built
  // without a test each. The sections for ducking and beats are decided here once and are not
  // added later by refresh().
  const AudioClip shown = clip_.value_or(AudioClip{});
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content_->set_no_show_all(true);
  pack_start(*content_, Gtk::PACK_SHRINK);

  header_ = Gtk::make_managed<InspectorHeader>(audioRoleIcon(shown.role), "", "");
  content_->pack_start(*header_, Gtk::PACK_SHRINK);

  range_ = Gtk::make_managed<TimeRangeField>(shown.start, shown.end(),
                                             [this](int64_t startMs, int64_t endMs) {
                                               edit(
                                                   [startMs, endMs](AudioClip& clip) {
                                                     clip.start = startMs;
                                                     // The field reports an end but the clip stores a
                                                     // duration: 1000 to 3500 becomes a start of 1000 and
                                                     // a duration of 2500.
                                                     clip.duration = endMs - startMs;
                                                   },
                                                   "range");
                                             });
  range_->set_name("audio-range");
  range_->set_margin_bottom(8);
  content_->pack_start(*range_, Gtk::PACK_SHRINK);

  volumeSection_ = Gtk::make_managed<InspectorSection>(container_, texts.volume(), true, [this] {
    edit(
        [](AudioClip& clip) {
          clip.volume = 1;
          clip.fadeIn = 0;
          clip.fadeOut = 0;
          // The reset takes the keyframes along, although their editor sits in a section of its
          // own.
          clip.volumeKeyframes = {};
        },
        "vol-reset");
  });
  NumberFieldConfig volume;
  volume.value = shown.volume;
  volume.min = 0;
  volume.max = 2;
  volume.format = [](double v) { return formatPercent(v); };
  volume.defaultValue = 1;
  volume.onChanged = [this](double v) { edit([v](AudioClip& clip) { clip.volume = v; }, "vol"); };
  volume_ = Gtk::make_managed<LabeledSlider>(texts.volume(), volume);
  volume_->set_name("audio-volume");
  NumberFieldConfig fadeIn = fadeSliderConfig();
  fadeIn.value = static_cast<double>(shown.fadeIn);
  fadeIn.onChanged = [this](double v) {
    // The slider works in fractions, the clip in whole milliseconds: 1499.6 is stored as 1500.
    edit([v](AudioClip& clip) { clip.fadeIn = std::llround(v); }, "fi");
  };
  fadeIn_ = Gtk::make_managed<LabeledSlider>(texts.audioFadeIn(), fadeIn);
  fadeIn_->set_name("audio-fade-in");
  NumberFieldConfig fadeOut = fadeSliderConfig();
  fadeOut.value = static_cast<double>(shown.fadeOut);
  fadeOut.onChanged = [this](double v) {
    edit([v](AudioClip& clip) { clip.fadeOut = std::llround(v); }, "fo");
  };
  fadeOut_ = Gtk::make_managed<LabeledSlider>(texts.audioFadeOut(), fadeOut);
  fadeOut_->set_name("audio-fade-out");
  for (auto* slider : {volume_, fadeIn_, fadeOut_}) volumeSection_->addChild(*slider);
  content_->pack_start(*volumeSection_, Gtk::PACK_SHRINK);

  if (shown.role == AudioRole::music) {
    duckingSection_ = Gtk::make_managed<InspectorSection>(container_, texts.mix(), true);
    duckingSection_->set_name("music-ducking");
    // The mix belongs to the composition and not to the clip, so this change goes straight to the
    // controller instead of through edit().
    ducking_ = Gtk::make_managed<MusicDuckingControls>(
        controller_->composition().audioMix,
        [this](const AudioMixSettings& mix) { controller_->setAudioMix(mix); });
    duckingSection_->addChild(*ducking_);
    content_->pack_start(*duckingSection_, Gtk::PACK_SHRINK);
  }

  auto* keySection =
      Gtk::make_managed<InspectorSection>(container_, texts.volumeKeyframesSection(), true);
  // The editor returns a whole clip made from its own copy, so it goes to commit() directly. This
  // is why refresh() has to keep that copy current: an old one would write back old values of the
  // other fields.
  keyframes_ = Gtk::make_managed<VolumeKeyframeEditor>(
      shown, playheadMs_,
      [this](const AudioClip& clip, const std::string& suffix) { commit(clip, suffix); });
  keySection->addChild(*keyframes_);
  content_->pack_start(*keySection, Gtk::PACK_SHRINK);

  voiceSection_ =
      Gtk::make_managed<InspectorSection>(container_, texts.voiceEffect(), true, [this] {
        edit(
            [](AudioClip& clip) {
              clip.voiceEffect = VoiceEffect{VoicePreset::normal, 0.5};
            },
            "vfx-reset");
      });
  voice_ = Gtk::make_managed<VoiceEffectPicker>(
      shown.voiceEffect, [this](const VoiceEffect& effect, const std::string& key) {
        edit([effect](AudioClip& clip) { clip.voiceEffect = effect; }, "vfx-" + key);
      });
  voiceSection_->addChild(*voice_);
  content_->pack_start(*voiceSection_, Gtk::PACK_SHRINK);

  if (clip_) {
    auto* beatSection = Gtk::make_managed<InspectorSection>(container_, texts.beatSync(), true);
    // A service passed in wins over the one from the container.
    beats_ = Gtk::make_managed<BeatToolsPanel>(
        controller_, clipId_, ffmpeg ? std::move(ffmpeg) : container_.read(ffmpegServiceProvider));
    beatSection->addChild(*beats_);
    content_->pack_start(*beatSection, Gtk::PACK_SHRINK);
  }

  content_->show_all();
  // Registered after the controls exist, because refresh() uses most of them without a null test.
  // The call that follows fills in what was built empty, such as the header's titles.
  listener_ = controller_->addListener([this] { refresh(); });
  refresh();
}

// The listener captures this, so it has to be removed before the object is gone; the shared
// pointer keeps the controller alive until then.
AudioClipInspector::~AudioClipInspector() { controller_->removeListener(listener_); }

void AudioClipInspector::setPlayhead(int64_t playheadMs) {
  playheadMs_ = playheadMs;
  // Uses the clip from the last refresh() instead of asking the controller again on each playhead
  // move.
  if (clip_) keyframes_->update(*clip_, playheadMs_);
}

void AudioClipInspector::commit(const AudioClip& clip, const std::string& suffix) {
  // The suffix keeps the keys of the controls apart: for a clip with the id c1 the fade-in passes
  // "c1-fi" and the fade-out "c1-fo".
  updateAudioClip(*controller_, clip, clipId_ + "-" + suffix);
}

void AudioClipInspector::edit(const std::function<void(AudioClip&)>& change,
                              const std::string& suffix) {
  // The clip as it is now, so that a change never writes back an older
  // value of another field.
  std::optional<AudioClip> clip = currentAudioClip(*controller_, clipId_);
  // If the clip was deleted in the meantime, the change is dropped and nothing is committed.
  if (!clip) return;
  change(*clip);
  commit(*clip, suffix);
}

void AudioClipInspector::refresh() {
  clip_ = currentAudioClip(*controller_, clipId_);
  content_->set_visible(clip_.has_value());
  // Without a clip the content is hidden and the controls keep their last values.
  if (!clip_) return;
  const AudioClip& clip = *clip_;
  header_->setIcon(audioRoleIcon(clip.role));
  header_->setTitle(audioRoleTitle(clip.role),
                    clip.label.empty() ? fileNameOf(clip.path) : clip.label);
  range_->setRange(clip.start, clip.end());
  volume_->setValue(clip.volume);
  fadeIn_->setValue(static_cast<double>(clip.fadeIn));
  fadeOut_->setValue(static_cast<double>(clip.fadeOut));
  // Null unless the clip had the music role when the inspector was built.
  if (ducking_) ducking_->setMix(controller_->composition().audioMix);
  keyframes_->update(clip, playheadMs_);
  voice_->setValue(clip.voiceEffect);
}

}  // namespace tandrel
